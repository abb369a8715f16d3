// Arbitrary board (cells 1 to 6, triples allowed), arbitrary refill sequences of
// 8 to 300 colours with arbitrary cursors, and an arbitrary move. Every cascade
// that ends must leave a board without a triple, with points a multiple of 3 and
// every column having taken exactly as many stones as it lost; the result must be
// the one that a plain wave-by-wave resolution gives. A cascade that does not end
// within the wave bound must be stopped with the endless-cascade message.
//
// Input layout (missing bytes read as 0, missing colours are filled in):
//   4 bytes  move: column1, row1, column2, row2 (each taken modulo 8)
//   64 bytes cells row after row (colour = byte % 6 + 1)
//   per column 0 to 7:
//     2 bytes  sequence length, little endian: 8 + value % 293
//     1 byte   cursor: value % min(length, 256)
//     length bytes  colours (byte % 6 + 1)

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "fuzz/fuzz_check.h"
#include "rules/board.h"
#include "rules/resolve.h"

namespace {

using glimmo::Board;
using glimmo::Colour;
using glimmo::RefillColumns;
using glimmo::fuzz::checkMessage;
using glimmo::fuzz::fail;

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool exhausted() const { return pos_ >= size_; }
    unsigned next() { return pos_ < size_ ? data_[pos_++] : 0u; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

struct Game {
    Board board;
    RefillColumns refill;
    glimmo::Move move;
};

Game decode(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    Game g;
    g.move.column1 = static_cast<std::uint8_t>(in.next() % 8);
    g.move.row1 = static_cast<std::uint8_t>(in.next() % 8);
    g.move.column2 = static_cast<std::uint8_t>(in.next() % 8);
    g.move.row2 = static_cast<std::uint8_t>(in.next() % 8);
    for (int i = 0; i < glimmo::kCellCount; ++i) {
        g.board.set(i / 8, i % 8, static_cast<Colour>(in.next() % 6 + 1));
    }
    for (std::size_t c = 0; c < g.refill.size(); ++c) {
        const unsigned low = in.next();
        const unsigned high = in.next();
        const std::size_t length = 8 + (low | high << 8) % 293;
        const unsigned cursor =
            in.next() % static_cast<unsigned>(std::min<std::size_t>(length, 256));
        glimmo::RefillColumn& column = g.refill[c];
        column.cursor = static_cast<std::uint8_t>(cursor);
        for (std::size_t i = 0; i < length; ++i) {
            column.sequence.push_back(
                static_cast<Colour>(in.exhausted() ? (i * 5 + c) % 6 + 1 : in.next() % 6 + 1));
        }
    }
    return g;
}

// A plain resolution, written from the rules without sharing code with the judge.
struct Reference {
    bool ended = false;
    bool repeats = false;  // came back to an earlier board and cursors: never ends
    std::int64_t scoringWaves = 0;
    std::int64_t points = 0;
    Board board;
    std::array<std::uint8_t, 8> cursors{};
    std::array<std::int64_t, 8> removed{};  // stones lost by each column
    std::array<std::int64_t, 8> dealt{};    // stones each column took from its sequence
};

std::int64_t referenceMarks(const Board& b, glimmo::MarkGrid& marks) {
    marks.fill(0);
    std::int64_t points = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const Colour v = b.at(r, c);
            if (v == 0) {
                continue;
            }
            if (r + 2 < 8 && b.at(r + 1, c) == v && b.at(r + 2, c) == v) {
                ++marks[static_cast<std::size_t>(r * 8 + c)];
                ++marks[static_cast<std::size_t>((r + 1) * 8 + c)];
                ++marks[static_cast<std::size_t>((r + 2) * 8 + c)];
                points += 3;
            }
            if (c + 2 < 8 && b.at(r, c + 1) == v && b.at(r, c + 2) == v) {
                ++marks[static_cast<std::size_t>(r * 8 + c)];
                ++marks[static_cast<std::size_t>(r * 8 + c + 1)];
                ++marks[static_cast<std::size_t>(r * 8 + c + 2)];
                points += 3;
            }
        }
    }
    return points;
}

// Runs at most waveLimit scoring waves, and stops early once the cascade is
// known to repeat itself.
Reference resolveByReference(const Game& g, std::int64_t waveLimit) {
    Reference ref;
    ref.board = g.board;
    ref.board.exchange(g.move.row1, g.move.column1, g.move.row2, g.move.column2);
    for (std::size_t c = 0; c < 8; ++c) {
        ref.cursors[c] = g.refill[c].cursor;
    }
    glimmo::MarkGrid marks;
    // Brent's cycle search over (board, cursors): a state seen again means the
    // cascade can never end, which saves running the whole wave bound here.
    Board savedBoard = ref.board;
    std::array<std::uint8_t, 8> savedCursors = ref.cursors;
    std::int64_t nextSave = 1;
    while (ref.scoringWaves <= waveLimit) {
        if (ref.scoringWaves > 0) {
            if (ref.board == savedBoard && ref.cursors == savedCursors) {
                ref.repeats = true;
                return ref;
            }
            if (ref.scoringWaves == nextSave) {
                savedBoard = ref.board;
                savedCursors = ref.cursors;
                nextSave *= 2;
            }
        }
        const std::int64_t wave = referenceMarks(ref.board, marks);
        if (wave == 0) {
            ref.ended = true;
            return ref;
        }
        ++ref.scoringWaves;
        ref.points += wave;
        for (int c = 0; c < 8; ++c) {
            std::array<Colour, 8> kept{};
            int keptCount = 0;
            for (int r = 7; r >= 0; --r) {
                if (marks[static_cast<std::size_t>(r * 8 + c)] == 0) {
                    kept[static_cast<std::size_t>(keptCount++)] = ref.board.at(r, c);
                }
            }
            const int lost = 8 - keptCount;
            ref.removed[static_cast<std::size_t>(c)] += lost;
            for (int i = 0; i < keptCount; ++i) {
                ref.board.set(7 - i, c, kept[static_cast<std::size_t>(i)]);
            }
            const std::vector<Colour>& sequence = g.refill[static_cast<std::size_t>(c)].sequence;
            std::uint8_t& cursor = ref.cursors[static_cast<std::size_t>(c)];
            for (int r = lost - 1; r >= 0; --r) {
                ref.board.set(r, c, sequence[cursor]);
                cursor = static_cast<std::uint8_t>(cursor + 1);
                if (cursor >= sequence.size()) {
                    cursor = 0;
                }
                ++ref.dealt[static_cast<std::size_t>(c)];
            }
        }
    }
    return ref;
}

void checkEndedResolution(const Game& start, const Board& board, const RefillColumns& refill,
                          std::int32_t points, const Reference& ref) {
    GLIMMO_FUZZ_CHECK(points >= 0 && points % 3 == 0, "move points " + std::to_string(points) +
                                                          " not a non-negative multiple of 3");
    GLIMMO_FUZZ_CHECK(!glimmo::hasTriple(board), "resolution ended on a board holding a triple");
    for (Colour v : board.cells()) {
        GLIMMO_FUZZ_CHECK(v >= 1 && v <= 6, "resolution left a cell outside 1 to 6");
    }
    GLIMMO_FUZZ_CHECK(ref.ended, "resolution ended where the cascade goes on past the wave bound");
    GLIMMO_FUZZ_CHECK(points == ref.points, "move points " + std::to_string(points) +
                                                ", expected " + std::to_string(ref.points));
    GLIMMO_FUZZ_CHECK(board == ref.board, "board after the move differs from the expected one");
    for (std::size_t c = 0; c < 8; ++c) {
        GLIMMO_FUZZ_CHECK(refill[c].sequence == start.refill[c].sequence,
                          "a refill sequence was changed");
        GLIMMO_FUZZ_CHECK(ref.dealt[c] == ref.removed[c],
                          "stones not conserved in the plain resolution");
        GLIMMO_FUZZ_CHECK(refill[c].cursor == ref.cursors[c],
                          "column " + std::to_string(c) +
                              " took a different number of stones than it lost (cursor " +
                              std::to_string(refill[c].cursor) + ", expected " +
                              std::to_string(ref.cursors[c]) + ")");
    }
    if (points == 0) {
        Board exchanged = start.board;
        exchanged.exchange(start.move.row1, start.move.column1, start.move.row2,
                           start.move.column2);
        GLIMMO_FUZZ_CHECK(board == exchanged,
                          "a move without points changed more than the exchange");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Game start = decode(data, size);

    // One wave's marking on the arbitrary starting board, against the plain count.
    {
        glimmo::MarkGrid marks;
        glimmo::MarkGrid expected;
        marks.fill(7);
        const std::int32_t wave = glimmo::markTriples(start.board, marks);
        GLIMMO_FUZZ_CHECK(wave == referenceMarks(start.board, expected),
                          "markTriples points differ");
        GLIMMO_FUZZ_CHECK(marks == expected, "markTriples marks differ");
    }

    Board board = start.board;
    RefillColumns refill = start.refill;
    // A cascade that goes on for long, most often for ever, costs the judge the
    // whole wave bound: some seconds under the sanitizers. Such a cascade is
    // followed to the bound and checked on the first such input of a run only
    // (a crash input replayed on its own is always checked); the rest are
    // skipped, so that they do not eat the fuzzing time.
    constexpr std::int64_t kQuickWaves = 2000;
    Reference ref = resolveByReference(start, kQuickWaves);
    static int longCascadesChecked = 0;
    if (!ref.ended) {
        if (longCascadesChecked++ >= 1) {
            return 0;
        }
        if (!ref.repeats) {
            ref = resolveByReference(start, glimmo::kMaxWaves);
        }
    }
    try {
        const std::int32_t points = glimmo::resolveMove(board, refill, start.move);
        checkEndedResolution(start, board, refill, points, ref);
    } catch (const glimmo::RuntimeException& e) {
        checkMessage(glimmo::endlessCascadeMessage(glimmo::kMaxWaves), e.what());
        // Allow the bound to be counted with or without the last wave.
        GLIMMO_FUZZ_CHECK(!ref.ended || ref.scoringWaves >= glimmo::kMaxWaves - 1,
                          "stopped as endless a cascade that ends after " +
                              std::to_string(ref.scoringWaves) + " waves");
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception type: ") + e.what());
    }
    return 0;
}
