#pragma once

// Fresh games from a seed: a board without a triple that has a scoring exchange
// of neighbours, and eight refill columns, all drawn from one xoshiro256**
// stream so that a seed and the refill lengths give the same games everywhere.

#include <cstdint>
#include <string>

#include "gen/random_source.h"
#include "rules/board.h"

namespace glimmo::gen {

// Every refill line's length is drawn uniformly from minimum to maximum (one
// length when they are equal). Both lie in kMinRefillLength..kMaxRefillLength.
struct RefillLength {
    std::uint32_t minimum = 256;
    std::uint32_t maximum = 256;
};

inline constexpr std::uint32_t kMinRefillLength = 8;
inline constexpr std::uint32_t kMaxRefillLength = 1000000;

struct GeneratedGame {
    Board board;
    RefillColumns refill;  // cursors at 0
};

enum class LineEnd { lf, crlf };

// A colour uniform over 1 to kColourCount.
Colour drawColour(Xoshiro256StarStar& random);

// Game after game from one stream: game k of a seed is the k-th call of next().
class GameGenerator {
public:
    // Throws std::invalid_argument when the lengths are out of range or
    // minimum > maximum.
    GameGenerator(std::uint64_t seed, RefillLength length);

    GeneratedGame next();

private:
    Board drawBoard();
    void drawRefillColumn(RefillColumn& column);

    Xoshiro256StarStar random_;
    RefillLength length_;
};

// The game as a game description file: 8 board lines, then 8 refill lines, each
// line ended by LF or CR LF.
std::string describeGame(const GeneratedGame& game, LineEnd lineEnd);

// Parses "L" or "MIN-MAX" (decimal digits only). Throws std::invalid_argument
// with a sentence that says what is wrong.
RefillLength parseRefillLength(const std::string& text);

}  // namespace glimmo::gen
