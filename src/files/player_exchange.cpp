#include "files/player_exchange.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "driver/runtime_exception.h"
#include "files/input_file_buffer.h"
#include "files/move_line_scanner.h"
#include "files/own_file.h"

namespace glimmo {

namespace {

constexpr const char* kPlayerInputName = "vstup.txt";
constexpr const char* kPlayerOutputName = "vystup.txt";
constexpr const char* kLineEnd = "\r\n";

void checkRow(std::int32_t value) {
    if (value < 1 || value > kBoardSize) {
        throw RuntimeException("Popis tahu obsahuje neplatnou souradnici radku '" +
                               std::to_string(value) + "'!");
    }
}

void checkColumn(std::int32_t value) {
    if (value < 1 || value > kBoardSize) {
        throw RuntimeException("Popis tahu obsahuje neplatnou souradnici sloupce '" +
                               std::to_string(value) + "'!");
    }
}

std::uint8_t zeroBased(std::int32_t value) { return static_cast<std::uint8_t>(value - 1); }

// Errors while writing are not reported: what was written stays.
void writeAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void writeBoardText(std::ostream& out, const Board& board) {
    for (int row = 0; row < kBoardSize; ++row) {
        char line[kBoardSize + 2];
        for (int column = 0; column < kBoardSize; ++column) {
            line[column] = static_cast<char>('0' + board.at(row, column));
        }
        line[kBoardSize] = '\r';
        line[kBoardSize + 1] = '\n';
        out.write(line, sizeof line);
    }
}

void writePlayerInput(std::int32_t remainingMoves, const Board& board) {
    std::ostringstream text;
    text << std::to_string(remainingMoves) << kLineEnd;
    writeBoardText(text, board);
    // The file is overwritten in place and then cut to the new text's length,
    // rather than cut to length zero on opening: some file systems (ext4)
    // flush a file that was truncated to nothing when it is closed, which
    // would cost every turn a synchronous disk write. The outcome is the
    // same file, name, links and permissions as with truncation.
    // A link, pipe or device left at the name by the player is never written
    // through: it makes the file one that cannot be opened.
    const int file = openOwnFileForWriting(kPlayerInputName);
    if (file < 0) {
        throw RuntimeException("Nelze otevrit soubor vstup.txt pro zapis!");
    }
    writeAll(file, text.view());
    ::ftruncate(file, static_cast<off_t>(text.view().size()));
    ::close(file);  // complete before the player starts
}

void clearPlayerOutput() {
    std::remove(kPlayerOutputName);  // a missing file is the normal case
    if (ownFileIsPresent(kPlayerOutputName)) {
        throw RuntimeException(
            "Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!");
    }
}

Move readPlayerMove() {
    // Only a regular file is read: a link, named pipe, device or directory
    // left there by the player is a move file that cannot be opened.
    InputFileBuffer file;
    if (!file.adopt(openOwnFileForReading(kPlayerOutputName))) {
        throw RuntimeException("Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!");
    }
    std::istream in(&file);
    return readMoveLine(in);
}

Move readMoveLine(std::istream& in) {
    const ScannedMoveLine line = scanMoveLine(in);
    switch (line.outcome) {
        case MoveLineOutcome::NoLine:
            throw RuntimeException("Nelze nacist radek s popisem tahu!");
        case MoveLineOutcome::ReadFailed:
            throw RuntimeException("Radek s popisem tahu neobsahuje 4 kladna cisla!");
        case MoveLineOutcome::TextAfterFourth:
            throw RuntimeException("Radek s popisem tahu obsahuje vice nez 4 cisla!");
        case MoveLineOutcome::FourNumbers:
            break;
    }
    const auto [column1, row1, column2, row2] = line.numbers;
    checkRow(row1);
    checkColumn(column1);
    checkRow(row2);
    checkColumn(column2);
    Move move;
    move.column1 = zeroBased(column1);
    move.row1 = zeroBased(row1);
    move.column2 = zeroBased(column2);
    move.row2 = zeroBased(row2);
    return move;
}

}  // namespace glimmo
