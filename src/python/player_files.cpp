/*
 * Turns the player's input file into a board and a count of moves, and a move into a line of
 * output. Reading goes line by line, each line checked before its digits are used. The first bad
 * line ends it with an error naming the path and line number.
 */
#include "python/player_files.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace glimmo::python {
namespace {

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line))
        return false;
    // The file is opened in binary, so the CR of a CR LF line end is still there and would fail
    // the digit checks.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::invalid_argument badLine(const std::string& path, int line, const std::string& expected,
                              const std::string& found) {
    constexpr std::size_t kShown = 40;
    const std::string shown = found.size() > kShown ? found.substr(0, kShown) + "..." : found;
    return std::invalid_argument(path + ":" + std::to_string(line) + ": expected " + expected +
                                 ", found '" + shown + "'");
}

std::int64_t parseMovesLeft(const std::string& path, const std::string& line) {
    const std::string expected = "the number of moves left";
    std::size_t start = line.size() > 0 && line[0] == '-' ? 1 : 0;
    // Up to 18 digits after an optional minus stay below 10^18 in size, so std::stoll cannot
    // overflow. An empty line and a lone "-" are refused.
    if (line.size() == start || line.size() > start + 18 ||
        line.find_first_not_of("0123456789", start) != std::string::npos)
        throw badLine(path, 1, expected, line);
    return std::stoll(line);
}

bool isBoardLine(const std::string& line) {
    return line.size() == kBoardSize && line.find_first_not_of("123456") == std::string::npos;
}

}  // namespace

PlayerInput readPlayerInput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    PlayerInput input;
    std::string line;
    if (!readLine(in, line))
        throw badLine(path, 1, "the number of moves left", "");
    input.movesLeft = parseMovesLeft(path, line);
    for (int row = 0; row < kBoardSize; ++row) {
        if (!readLine(in, line))
            line.clear();
        if (!isBoardLine(line))
            throw badLine(path, row + 2, "8 digits 1 to 6", line);
        for (int column = 0; column < kBoardSize; ++column)
            input.board.set(row, column, static_cast<Colour>(line[column] - '0'));
    }
    return input;
}

void writePlayerMove(const Move& move, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out << move.column1 + 1 << ' ' << move.row1 + 1 << ' ' << move.column2 + 1 << ' '
            << move.row2 + 1 << '\n';
    // Output is buffered, so a full disk may show only when closing flushes it; the stream is
    // therefore tested again afterwards.
    if (out)
        out.close();
    if (!out)
        throw std::system_error(errno, std::generic_category(), "cannot write " + path);
}

}  // namespace glimmo::python
