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
#include "files/record_lines.h"
#include "process/all_bytes.h"
#include "texts/judge_texts.h"

namespace glimmo {

namespace {

void checkRow(std::int32_t value) {
    if (value < 1 || value > kBoardSize) {
        throw RuntimeException(std::string(texts::kBadRowPrefix) + std::to_string(value) +
                               std::string(texts::kBadCoordinateSuffix));
    }
}

void checkColumn(std::int32_t value) {
    if (value < 1 || value > kBoardSize) {
        throw RuntimeException(std::string(texts::kBadColumnPrefix) + std::to_string(value) +
                               std::string(texts::kBadCoordinateSuffix));
    }
}

std::uint8_t zeroBased(std::int32_t value) { return static_cast<std::uint8_t>(value - 1); }

}  // namespace

void writeBoardText(std::ostream& out, const Board& board) { out << boardText(board); }

std::string playerInputText(std::int32_t remainingMoves, const Board& board) {
    std::string text = std::to_string(remainingMoves);
    text += texts::kLineEnd;
    text += boardText(board);
    return text;
}

void writePlayerInput(std::int32_t remainingMoves, const Board& board) {
    const std::string text = playerInputText(remainingMoves, board);
    // The file is overwritten in place and then cut to the new text's length,
    // rather than cut to length zero on opening: some file systems (ext4)
    // flush a file that was truncated to nothing when it is closed, which
    // would cost every turn a synchronous disk write. The outcome is the
    // same file, name, links and permissions as with truncation.
    // A link, pipe or device left at the name by the player is never written
    // through: it makes the file one that cannot be opened.
    const int file = openOwnFileForWriting(kPlayerInputName);
    if (file < 0) {
        throw RuntimeException(std::string(texts::kCannotWriteInput));
    }
    process::writeAll(file, text);  // an error leaves what was written
    ::ftruncate(file, static_cast<off_t>(text.size()));
    ::close(file);  // complete before the player starts
}

void clearPlayerOutput() {
    std::remove(kPlayerOutputName);  // a missing file is the normal case
    if (ownFileIsPresent(kPlayerOutputName)) {
        throw RuntimeException(std::string(texts::kCannotRemoveOutput));
    }
}

Move readPlayerMove() {
    // Only a regular file is read: a link, named pipe, device or directory
    // left there by the player is a move file that cannot be opened.
    InputFileBuffer file;
    if (!file.adopt(openOwnFileForReading(kPlayerOutputName))) {
        throw RuntimeException(std::string(texts::kNoOutputFile));
    }
    std::istream in(&file);
    return readMoveLine(in);
}

Move readMoveLine(std::istream& in) {
    const ScannedMoveLine line = scanMoveLine(in);
    switch (line.outcome) {
        case MoveLineOutcome::NoLine:
            throw RuntimeException(std::string(texts::kNoMoveLine));
        case MoveLineOutcome::ReadFailed:
            throw RuntimeException(std::string(texts::kNotFourNumbers));
        case MoveLineOutcome::TextAfterFourth:
            throw RuntimeException(std::string(texts::kMoreThanFourNumbers));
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
