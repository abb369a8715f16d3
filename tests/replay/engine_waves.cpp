// Prints, for the browser test, the rules engine's own account of a game's moves:
// for each move read from standard input (one "column1 row1 column2 row2" line,
// counted from 1, as the record writes it) one line of JSON with the board shown,
// the board after the exchange and every wave (the marks of its triples, its
// points, the board after it). Stops after a move that scores nothing or whose
// cascade runs past the waves the replay page keeps.
//
//   glimmo_replay_engine_waves GAME < moves

#include <iostream>
#include <sstream>
#include <string>

#include "files/game_description.h"
#include "record/record_replay.h"
#include "rules/resolve.h"

namespace {

std::string digits(const glimmo::Board& board) {
    std::string out;
    for (glimmo::Colour colour : board.cells()) {
        out += static_cast<char>('0' + colour);
    }
    return out;
}

std::string marksText(const glimmo::MarkGrid& marks) {
    std::string out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        out += std::to_string(marks[i]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: glimmo_replay_engine_waves GAME < moves\n";
        return 2;
    }
    glimmo::Board board;
    glimmo::RefillColumns refill;
    glimmo::loadGameDescription(argv[1], board, refill);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        int column1 = 0, row1 = 0, column2 = 0, row2 = 0;
        if (!(fields >> column1 >> row1 >> column2 >> row2)) {
            break;
        }
        std::cout << "{\"shown\":\"" << digits(board) << "\"";
        board.exchange(row1 - 1, column1 - 1, row2 - 1, column2 - 1);
        std::cout << ",\"exchanged\":\"" << digits(board) << "\",\"waves\":[";
        glimmo::MarkGrid marks{};
        std::size_t waves = 0;
        for (;;) {
            const std::int32_t points = glimmo::markTriples(board, marks);
            if (points == 0 || waves == glimmo::record::kMaxKeptWaves) {
                break;
            }
            glimmo::collapseAndRefill(board, marks, refill);
            std::cout << (waves == 0 ? "" : ",") << "{\"marks\":[" << marksText(marks)
                      << "],\"points\":" << points << ",\"after\":\"" << digits(board) << "\"}";
            ++waves;
        }
        std::cout << "]}\n";
        if (waves == 0 || waves == glimmo::record::kMaxKeptWaves) {
            break;
        }
    }
    return 0;
}
