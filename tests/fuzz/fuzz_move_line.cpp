// Arbitrary bytes as the player's output file. Every input gives either one of
// the move-line messages or a Move whose four values are 0 to 7. For inputs of
// up to kOracleBytes bytes the verdict must be exactly the one that reading the
// first line with a std::istringstream and four `>> int` in the classic locale
// gives.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/runtime_exception.h"
#include "files/player_exchange.h"
#include "fuzz/fuzz_check.h"
#include "rules/board.h"

namespace {

using glimmo::fuzz::checkMessage;
using glimmo::fuzz::fail;

constexpr std::size_t kOracleBytes = 512;

const std::string kEmptyFile = "Nelze nacist radek s popisem tahu!";
const std::string kNotFour = "Radek s popisem tahu neobsahuje 4 kladna cisla!";
const std::string kMoreThanFour = "Radek s popisem tahu obsahuje vice nez 4 cisla!";

std::string badRow(int value) {
    return "Popis tahu obsahuje neplatnou souradnici radku '" + std::to_string(value) + "'!";
}
std::string badColumn(int value) {
    return "Popis tahu obsahuje neplatnou souradnici sloupce '" + std::to_string(value) + "'!";
}

struct Verdict {
    std::string error;  // empty: the move below is accepted
    glimmo::Move move;
};

// The rule as written: the first line, four formatted reads into int, only white
// space after them, then the ranges of row 1, column 1, row 2, column 2.
Verdict oracle(std::string_view data) {
    Verdict v;
    if (data.empty()) {
        v.error = kEmptyFile;
        return v;
    }
    const std::string line(data.substr(0, data.find('\n')));
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    int column1 = 0, row1 = 0, column2 = 0, row2 = 0;
    in >> column1 >> row1 >> column2 >> row2;
    if (in.fail()) {
        v.error = kNotFour;
        return v;
    }
    in >> std::ws;
    if (in.peek() != std::char_traits<char>::eof()) {
        v.error = kMoreThanFour;
        return v;
    }
    const auto outside = [](int value) { return value < 1 || value > 8; };
    if (outside(row1)) {
        v.error = badRow(row1);
    } else if (outside(column1)) {
        v.error = badColumn(column1);
    } else if (outside(row2)) {
        v.error = badRow(row2);
    } else if (outside(column2)) {
        v.error = badColumn(column2);
    } else {
        v.move = glimmo::Move{
            static_cast<std::uint8_t>(column1 - 1), static_cast<std::uint8_t>(row1 - 1),
            static_cast<std::uint8_t>(column2 - 1), static_cast<std::uint8_t>(row2 - 1)};
    }
    return v;
}

// Whether the message is "Popis tahu obsahuje neplatnou souradnici radku 'N'!"
// or the same of "sloupce", with N a whole number (a minus, then digits).
bool isCoordinateMessage(std::string_view message) {
    constexpr std::string_view kStart = "Popis tahu obsahuje neplatnou souradnici ";
    if (!message.starts_with(kStart)) {
        return false;
    }
    message.remove_prefix(kStart.size());
    bool named = false;
    for (const std::string_view what : {"radku '", "sloupce '"}) {
        if (message.starts_with(what)) {
            message.remove_prefix(what.size());
            named = true;
        }
    }
    if (!named || !message.ends_with("'!")) {
        return false;
    }
    message.remove_suffix(2);
    if (message.starts_with('-')) {
        message.remove_prefix(1);
    }
    return !message.empty() && message.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isMoveLineMessage(const std::string& message) {
    return message == kEmptyFile || message == kNotFour || message == kMoreThanFour ||
           isCoordinateMessage(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes, std::ios::in | std::ios::binary);

    std::string error;
    glimmo::Move move;
    try {
        move = glimmo::readMoveLine(in);
    } catch (const glimmo::RuntimeException& e) {
        error = e.what();
        GLIMMO_FUZZ_CHECK(!error.empty(), "empty message");
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception type: ") + e.what());
    }

    if (error.empty()) {
        GLIMMO_FUZZ_CHECK(
            move.column1 <= 7 && move.row1 <= 7 && move.column2 <= 7 && move.row2 <= 7,
            "accepted move with a value outside 0 to 7");
    } else {
        GLIMMO_FUZZ_CHECK(isMoveLineMessage(error),
                          "unknown message \"" + glimmo::fuzz::printable(error) + "\"");
    }

    if (size <= kOracleBytes) {
        const Verdict expected = oracle(bytes);
        if (expected.error.empty()) {
            GLIMMO_FUZZ_CHECK(error.empty(), "a valid move line was refused: \"" +
                                                 glimmo::fuzz::printable(error) + "\"");
            GLIMMO_FUZZ_CHECK(move == expected.move, "accepted move differs from the line");
        } else {
            checkMessage(expected.error, error);
        }
    }
    return 0;
}
