/*
 * Prints turns, cascades and the ending as plain lines, with optional ANSI colour. Boards go
 * through one writer, which marks cells either from a wave's triple counts or from the move's two
 * cells. A cascade is shown by pairing each wave's marks with the board they were found on, which
 * is the board the wave before it left behind.
 */
#include "replay/text_view.h"

#include <string>

#include "replay/ending_text.h"
#include "texts/glosses.h"

namespace glimmo::replay {

namespace {

enum class CellMark { None, Move, Triple };

// The ANSI foreground colour of each stone colour 1 to 6.
constexpr const char* kColourCodes[] = {"", "31", "32", "34", "33", "35", "36"};

// A cell is three columns wide with or without colour, since the escapes take no room and wrap the
// digit only. Stone 3 in a triple is "[3]"; with colour its digit is preceded by the codes
// "1;34;7".
std::string cellText(Colour colour, CellMark mark, bool useColour) {
    const char open = mark == CellMark::Triple ? '[' : mark == CellMark::Move ? '(' : ' ';
    const char close = mark == CellMark::Triple ? ']' : mark == CellMark::Move ? ')' : ' ';
    std::string digit(1, static_cast<char>('0' + colour));
    // The range check guards the table index; an empty cell prints as an uncoloured 0.
    if (useColour && colour >= 1 && colour <= kColourCount) {
        std::string codes = std::string("1;") + kColourCodes[colour];
        if (mark == CellMark::Triple) {
            codes += ";7";
        } else if (mark == CellMark::Move) {
            codes += ";4";
        }
        digit = "\x1b[" + codes + "m" + digit + "\x1b[0m";
    }
    return open + digit + close;
}

bool isMoveCell(const Move& move, int row, int column) {
    return (move.row1 == row && move.column1 == column) ||
           (move.row2 == row && move.column2 == column);
}

// Takes a copy to trim. The blank after the last cell stands outside its colour escape, so
// trimming works for coloured lines too.
void writeLine(std::ostream& out, std::string line) {
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    out << line << '\n';
}

// Marks: nullptr for none. Move: nullptr for none.
void writeBoard(std::ostream& out, const Board& board, const MarkGrid* marks, const Move* move,
                bool useColour) {
    // As wide as the row label " 1 " below, so that the numbers stand over their columns.
    std::string header = "   ";
    for (int c = 0; c < kBoardSize; ++c) {
        header += ' ' + std::to_string(c + 1) + ' ';
    }
    writeLine(out, header);
    for (int r = 0; r < kBoardSize; ++r) {
        std::string line = ' ' + std::to_string(r + 1) + ' ';
        for (int c = 0; c < kBoardSize; ++c) {
            CellMark mark = CellMark::None;
            // Marks are counts, so a cell shared by two triples holds 2; being in a triple wins
            // over being a move's cell.
            if (marks != nullptr && (*marks)[Board::index(r, c)] > 0) {
                mark = CellMark::Triple;
            } else if (move != nullptr && isMoveCell(*move, r, c)) {
                mark = CellMark::Move;
            }
            line += cellText(board.at(r, c), mark, useColour);
        }
        writeLine(out, line);
    }
}

std::string plural(std::int32_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

void writeWaves(std::ostream& out, const record::Turn& turn, bool colour) {
    if (turn.waves.empty()) {
        out << "After the exchange: no triple\n";
        writeBoard(out, turn.exchanged, nullptr, nullptr, colour);
        return;
    }
    // Points at the board the next wave's marks belong to: the exchanged board for wave 1, then
    // each wave's `after`. It points into `turn`, so no board is copied.
    const Board* before = &turn.exchanged;
    for (std::size_t k = 0; k < turn.waves.size(); ++k) {
        const record::Wave& wave = turn.waves[k];
        // A triple scores 3 points, so a wave of 9 points prints "3 triples, 9 points".
        out << "Wave " << (k + 1) << ": " << plural(wave.points / 3, "triple", "triples") << ", "
            << wave.points << " points" << (k == 0 ? " (after the exchange)" : "") << '\n';
        writeBoard(out, *before, &wave.marks, nullptr, colour);
        before = &wave.after;
    }
    // When the list was cut, its last board is not the end of the cascade, so a note replaces the
    // closing board.
    if (turn.wavesCut) {
        out << "(only the first " << turn.waves.size() << " waves are shown)\n";
    } else {
        out << "After wave " << turn.waves.size() << ":\n";
        writeBoard(out, *before, nullptr, nullptr, colour);
    }
}

}  // namespace

bool wantColour(bool outputIsTerminal, const char* noColour) {
    return outputIsTerminal && noColour == nullptr;
}

void writeTurnText(std::ostream& out, const record::Turn& turn, bool colour) {
    out << "Turn " << turn.number << ", moves left: " << turn.remainingMoves << '\n';
    writeBoard(out, turn.board, nullptr, turn.move ? &*turn.move : nullptr, colour);
    if (turn.runTimeMs) {
        out << "Run time: " << *turn.runTimeMs << " ms\n";
    }
    if (turn.move) {
        const Move& move = *turn.move;
        // Cells are stored from 0 and shown from 1, column before row: column1 2, row1 4, column2
        // 3, row2 4 prints "3 5 4 5". Adding 1 also turns the 8-bit value into an int, which
        // prints as a number, not a character.
        out << "Move: " << (move.column1 + 1) << ' ' << (move.row1 + 1) << ' ' << (move.column2 + 1)
            << ' ' << (move.row2 + 1) << " (row " << (move.row1 + 1) << " column "
            << (move.column1 + 1) << " with row " << (move.row2 + 1) << " column "
            << (move.column2 + 1) << ")\n";
        writeWaves(out, turn, colour);
    }
    if (turn.points && turn.total) {
        out << "Points: " << *turn.points << ", total: " << *turn.total << '\n';
    }
    out << '\n';
}

void writeEndingText(std::ostream& out, record::Ending ending, std::int32_t lastTurn,
                     std::int32_t movesPlayed, std::int32_t points) {
    const EndingText text = endingText(ending, lastTurn);
    out << texts::withGloss(text.message) << '\n';
    if (!text.reason.empty()) {
        out << text.reason << '\n';
    }
    out << "Moves played: " << movesPlayed << ", points: " << points << '\n';
}

}  // namespace glimmo::replay
