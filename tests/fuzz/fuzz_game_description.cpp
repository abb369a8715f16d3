// Arbitrary bytes as a game description file. Every input either fails with
// exactly the message that a straightforward reading of the file predicts, or
// loads into exactly the predicted board and refill sequences: a board without a
// triple, cells 1 to 6, eight sequences of at least 8 colours 1 to 6.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "fuzz/fuzz_check.h"
#include "rules/board.h"

namespace {

using glimmo::fuzz::checkMessage;
using glimmo::fuzz::fail;

// Hands out the file's lines: bytes up to the next LF, the LF dropped, then one
// trailing CR removed. No line is left once the data holds no further byte.
class LineReader {
public:
    explicit LineReader(std::string_view data) : data_(data) {}

    std::optional<std::string> next() {
        if (pos_ >= data_.size()) {
            return std::nullopt;
        }
        std::size_t end = data_.find('\n', pos_);
        if (end == std::string_view::npos) {
            end = data_.size();
        }
        std::string line(data_.substr(pos_, end - pos_));
        pos_ = end == data_.size() ? end : end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

bool isColourDigit(char ch) { return ch >= '1' && ch <= '6'; }

struct Expected {
    std::string error;  // empty: the file loads
    glimmo::Board board;
    glimmo::RefillColumns refill;
};

Expected predict(std::string_view data) {
    Expected e;
    LineReader reader(data);
    for (int n = 1; n <= 8; ++n) {
        std::optional<std::string> line = reader.next();
        const std::string sn = std::to_string(n);
        if (!line) {
            e.error = "Chybejici radek cislo " + sn + " pri nacitani hraci plochy!";
            return e;
        }
        if (line->size() != 8) {
            e.error = "Radek " + sn + " hraci plochy neobsahuje 8 znaku!";
            return e;
        }
        for (int j = 1; j <= 8; ++j) {
            const char ch = (*line)[static_cast<std::size_t>(j - 1)];
            if (!isColourDigit(ch)) {
                e.error = "Sloupec " + std::to_string(j) + " radku " + sn +
                          " hraci plochy obsahuje neplatny znak '" + std::string(1, ch) + "'!";
                return e;
            }
            e.board.set(n - 1, j - 1, static_cast<glimmo::Colour>(ch - '0'));
        }
    }
    // The triple test written out cell by cell, independent of the window table.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const glimmo::Colour v = e.board.at(r, c);
            const bool across = c <= 5 && e.board.at(r, c + 1) == v && e.board.at(r, c + 2) == v;
            const bool down = r <= 5 && e.board.at(r + 1, c) == v && e.board.at(r + 2, c) == v;
            if (across || down) {
                e.error = "Nacitana hraci plocha obsahuje stejnobarevne sledy!";
                return e;
            }
        }
    }
    for (int k = 1; k <= 8; ++k) {
        std::optional<std::string> line = reader.next();
        const std::string sk = std::to_string(k);
        if (!line) {
            e.error = "Chybejici radek cislo " + sk + " pri nacitani doplnovacich kamenu!";
            return e;
        }
        if (line->size() < 8) {
            e.error = "Radek " + sk + " popisu doplnovacich kamenu neobsahuje alespon 8 znaku!";
            return e;
        }
        std::vector<glimmo::Colour>& sequence = e.refill[static_cast<std::size_t>(k - 1)].sequence;
        for (std::size_t p = 0; p < line->size(); ++p) {
            const char ch = (*line)[p];
            if (!isColourDigit(ch)) {
                e.error = "Sloupec " + std::to_string(p + 1) + " radku " + sk +
                          " popisu doplnovacich kamenu obsahuje neplatny znak '" +
                          std::string(1, ch) + "'!";
                return e;
            }
            sequence.push_back(static_cast<glimmo::Colour>(ch - '0'));
        }
    }
    return e;
}

void checkLoadedGame(const glimmo::Board& board, const glimmo::RefillColumns& refill) {
    GLIMMO_FUZZ_CHECK(!glimmo::hasTriple(board), "loaded board holds a triple");
    for (glimmo::Colour v : board.cells()) {
        GLIMMO_FUZZ_CHECK(v >= 1 && v <= glimmo::kColourCount,
                          "loaded board holds a cell outside 1 to 6");
    }
    for (const glimmo::RefillColumn& column : refill) {
        GLIMMO_FUZZ_CHECK(column.sequence.size() >= 8, "loaded refill sequence shorter than 8");
        for (glimmo::Colour v : column.sequence) {
            GLIMMO_FUZZ_CHECK(v >= 1 && v <= glimmo::kColourCount,
                              "loaded refill colour outside 1 to 6");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Expected expected = predict(bytes);

    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    glimmo::Board board;
    glimmo::RefillColumns refill;
    try {
        glimmo::loadBoard(in, board);
        glimmo::loadRefillColumns(in, refill);
    } catch (const glimmo::RuntimeException& e) {
        GLIMMO_FUZZ_CHECK(!expected.error.empty(), "a valid file was refused: \"" +
                                                       glimmo::fuzz::printable(e.what()) + "\"");
        // what() is a C string: a message holding a refused NUL byte ends there.
        checkMessage(expected.error.substr(0, expected.error.find('\0')), e.what());
        return 0;
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception type: ") + e.what());
    }
    if (!expected.error.empty()) {
        fail("loaded a file that should fail with \"" + glimmo::fuzz::printable(expected.error) +
             "\"");
    }
    checkLoadedGame(board, refill);
    GLIMMO_FUZZ_CHECK(board == expected.board, "loaded board differs from the file");
    // The loader keeps the colours that can ever be dealt, the first 256 of a line.
    for (std::size_t c = 0; c < refill.size(); ++c) {
        const std::vector<glimmo::Colour>& line = expected.refill[c].sequence;
        const std::size_t kept = std::min<std::size_t>(line.size(), glimmo::kDealtColourCount);
        GLIMMO_FUZZ_CHECK(
            refill[c].sequence == std::vector<glimmo::Colour>(line.begin(), line.begin() + kept),
            "refill sequence " + std::to_string(c + 1) + " differs from the file");
    }
    return 0;
}
