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

// A colour uniform over 1 to kColourCount. Inline, so that the stream of a
// board search stays in registers from one colour to the next.
inline Colour drawColour(Xoshiro256StarStar& random) {
    return static_cast<Colour>(1 + drawBelow(random, kColourCount));
}

// Game after game from one stream: game k of a seed is the k-th call of next().
class GameGenerator {
public:
    // Throws std::invalid_argument when the lengths are out of range or
    // minimum > maximum.
    GameGenerator(std::uint64_t seed, RefillLength length);
    // Goes on from where the stream of state() stood. Throws
    // std::invalid_argument for bad lengths or state words that are all 0.
    GameGenerator(const Xoshiro256StarStar::State& state, RefillLength length);

    GeneratedGame next();

    // next() in two halves. nextBoard() draws the next game's board, after which
    // the stream stands at its refill lines; nextRefill() draws them, each line
    // cut to its first `kept` colours (the colours past them are drawn and
    // dropped, so the stream moves on as far as with whole lines). The columns'
    // storage is reused and their cursors set to 0.
    Board nextBoard();
    void nextRefill(RefillColumns& refill, std::size_t kept);
    // Moves the stream past the refill lines as nextRefill() would, without
    // working out their colours: a generator made from the state before can
    // draw them when they are needed.
    void skipRefill();

    const Xoshiro256StarStar::State& state() const { return random_.state(); }
    const RefillLength& length() const { return length_; }

private:
    std::uint32_t drawLineLength(Xoshiro256StarStar& random) const;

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
