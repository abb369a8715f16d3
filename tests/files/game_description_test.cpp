/*
 * Checks the loader of game descriptions: eight board lines, then eight refill lines, read into a
 * Board and RefillColumns. One example description is the base; small helpers replace, cut or
 * re-end its lines, and the result must either load as the expected board and colours or throw the
 * exact Czech message of the first defect. The file tests go through loadGameDescription in a
 * scratch directory, while the later ones call loadBoard, loadRefillColumns and loadRefillLine on
 * string streams, to see where reading stops and how positions past 2^32 are counted.
 */
#include "files/game_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "support/board_rows.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

// The tests name files without a directory, both to writeFile and to std::filesystem, so they rely
// on the scratch directory being the current one.
class GameDescriptionFile : public ScratchDirectoryTest {
protected:
    // The message of the load, or "" when it succeeds.
    static std::string loadMessage(const std::string& name, Board& board, RefillColumns& refill) {
        // Only RuntimeException becomes a message; an exception of another type leaves the
        // function and fails the test.
        try {
            loadGameDescription(name, board, refill);
        } catch (const RuntimeException& error) {
            // The string is built from a C string, so a message holding a NUL would be cut there.
            // NulIsSplicedIntoTheMessage therefore catches the exception itself.
            return error.what();
        }
        return "";
    }
};

// No row or column here may hold three equal digits side by side, or the loader would refuse the
// example itself. Row 1 has a pair, 2 2, which is allowed.
const std::vector<std::string> kBoardLines = {"12241234", "23412341", "34123412", "41234123",
                                              "12341234", "23412341", "34123412", "41234123"};
// Six lines have the least allowed length, 8; the last two have 10 and 12, so longer lines are
// covered by each test that loads the example.
const std::vector<std::string> kRefillLines = {"12345612",   "23456123",    "34561234",
                                               "45612345",   "56123456",    "61234561",
                                               "1234561234", "654321654321"};

std::vector<std::string> exampleLines() {
    std::vector<std::string> lines = kBoardLines;
    lines.insert(lines.end(), kRefillLines.begin(), kRefillLines.end());
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) {
        // The end follows the last line too; a case that wants an unfinished last line has to cut
        // it off with substr.
        text += line + end;
    }
    return text;
}

// The example file with line `number` (1-based) replaced.
std::string exampleWith(int number, const std::string& line) {
    std::vector<std::string> lines = exampleLines();
    // The index is not checked, so `number` must be from 1 to 16.
    lines[static_cast<std::size_t>(number - 1)] = line;
    return joinLines(lines);
}

// The first `count` lines of the example file.
std::string exampleFirst(int count) {
    std::vector<std::string> lines = exampleLines();
    // A count above 16 would add empty lines rather than fail.
    lines.resize(static_cast<std::size_t>(count));
    return joinLines(lines);
}

// Built with the test support's own conversion, not with the loader, so that a fault in the loader
// can't also appear in the expected board.
Board exampleBoard() {
    test_support::BoardRows rows;
    std::copy_n(kBoardLines.begin(), kBoardSize, rows.begin());
    return test_support::boardFromRows(rows);
}

std::vector<Colour> coloursOf(const std::string& digits) {
    std::vector<Colour> colours;
    for (char digit : digits) {
        // The colour is the digit's value, '6' giving 6. Nothing is checked, so callers must pass
        // digits only.
        colours.push_back(static_cast<Colour>(digit - '0'));
    }
    return colours;
}

// Compares whole sequences, which holds only because the example's refill lines are short enough
// to be kept in full. The cursor must be back at the first colour.
void expectExampleLoaded(const Board& board, const RefillColumns& refill) {
    EXPECT_EQ(board, exampleBoard());
    for (std::size_t column = 0; column < refill.size(); ++column) {
        EXPECT_EQ(refill[column].sequence, coloursOf(kRefillLines[column])) << "column " << column;
        EXPECT_EQ(refill[column].cursor, 0) << "column " << column;
    }
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores. The file is the full content in bytes, and the message must match exactly.
struct FailureCase {
    const char* name;
    std::string file;
    std::string message;
};

// Column and row count from 1, and the column comes first in the message. The character is put in
// as its raw byte, so a tab or \xFF appears unescaped.
std::string invalidBoardCharacter(int column, int row, char character) {
    return "Sloupec " + std::to_string(column) + " radku " + std::to_string(row) +
           " hraci plochy obsahuje neplatny znak '" + std::string(1, character) + "'!";
}

std::string invalidRefillCharacter(int position, int line, char character) {
    return "Sloupec " + std::to_string(position) + " radku " + std::to_string(line) +
           " popisu doplnovacich kamenu obsahuje neplatny znak '" + std::string(1, character) +
           "'!";
}

std::vector<FailureCase> failureCases() {
    // One message serves every triple, without its place. It comes after all eight board lines are
    // read and before the first refill line, so it wins over missing or bad refill lines.
    const std::string triple = "Nacitana hraci plocha obsahuje stejnobarevne sledy!";
    std::vector<std::string> columnEightTriple = kBoardLines;
    columnEightTriple[5][7] = '3';  // column 8 of rows 6 to 8 reads 3, 3, 3
    columnEightTriple[6][7] = '3';
    std::vector<std::string> rowEightTriple = kBoardLines;
    // The run 3 3 3 fills columns 6 to 8, so a scan that stops short of the right edge or the last
    // row would miss it.
    rowEightTriple[7] = "41234333";
    std::vector<std::string> columnOneTriple = kBoardLines;
    // With row 1 already starting with 1, rows 1 to 3 of the first column now read 1, 1, 1.
    columnOneTriple[1][0] = '1';
    columnOneTriple[2][0] = '1';
    return {
        {"EmptyFile", "", "Chybejici radek cislo 1 pri nacitani hraci plochy!"},
        {"FiveLines", exampleFirst(5), "Chybejici radek cislo 6 pri nacitani hraci plochy!"},
        {"SevenLinesLastWithoutLf", exampleFirst(7).substr(0, 62),
         "Chybejici radek cislo 8 pri nacitani hraci plochy!"},
        {"BoardLineOfSeven", exampleWith(3, "1234123"), "Radek 3 hraci plochy neobsahuje 8 znaku!"},
        {"BoardLineOfNine", exampleWith(4, "412341231"),
         "Radek 4 hraci plochy neobsahuje 8 znaku!"},
        {"EmptyBoardLine", exampleWith(5, ""), "Radek 5 hraci plochy neobsahuje 8 znaku!"},
        {"EmptyBoardLineIsNotSkipped", "\n" + exampleFirst(16),
         "Radek 1 hraci plochy neobsahuje 8 znaku!"},
        {"CrOnlyBoardLine", exampleWith(2, "\r"), "Radek 2 hraci plochy neobsahuje 8 znaku!"},
        {"ByteOrderMark", "\xEF\xBB\xBF" + exampleFirst(16),
         "Radek 1 hraci plochy neobsahuje 8 znaku!"},
        {"TwoCarriageReturns", exampleWith(6, "23412341\r\r"),
         "Radek 6 hraci plochy neobsahuje 8 znaku!"},
        {"LongBoardLine", exampleWith(1, std::string(100000, '1')),
         "Radek 1 hraci plochy neobsahuje 8 znaku!"},
        {"LongBoardLineOfBadBytes", exampleWith(1, std::string(100000, 'x')),
         "Radek 1 hraci plochy neobsahuje 8 znaku!"},
        {"LengthBeforeCharacters", exampleWith(7, "x"), "Radek 7 hraci plochy neobsahuje 8 znaku!"},
        {"SpaceInBoardLine", exampleWith(2, "1234 234"), invalidBoardCharacter(5, 2, ' ')},
        {"ZeroInBoardLine", exampleWith(1, "02241234"), invalidBoardCharacter(1, 1, '0')},
        {"SevenInBoardLine", exampleWith(8, "41234127"), invalidBoardCharacter(8, 8, '7')},
        {"LetterInBoardLine", exampleWith(3, "341a3412"), invalidBoardCharacter(4, 3, 'a')},
        {"TabInBoardLine", exampleWith(3, "3412341\t"), invalidBoardCharacter(8, 3, '\t')},
        {"CarriageReturnInsideBoardLine", exampleWith(4, "412\r4123"),
         invalidBoardCharacter(4, 4, '\r')},
        {"CrBeforeCrLf", joinLines({"1224123\r"}, "\r\n") + exampleFirst(16).substr(9),
         invalidBoardCharacter(8, 1, '\r')},
        {"HighByteInBoardLine", exampleWith(2, "2341234\xFF"), invalidBoardCharacter(8, 2, '\xFF')},
        {"FirstBadCharacterWins", exampleWith(2, "23x1y341"), invalidBoardCharacter(3, 2, 'x')},
        {"BadCharacterBeforeMissingLine", exampleWith(2, "2341234x").substr(0, 54),
         invalidBoardCharacter(8, 2, 'x')},
        {"TripleInColumnEight", joinLines(columnEightTriple) + joinLines(kRefillLines), triple},
        {"TripleInRowEight", joinLines(rowEightTriple) + joinLines(kRefillLines), triple},
        {"TripleInColumnOne", joinLines(columnOneTriple) + joinLines(kRefillLines), triple},
        {"TripleBeforeMissingRefillLines", joinLines(rowEightTriple), triple},
        {"TripleBeforeBadRefillLine", joinLines(rowEightTriple) + "x\n", triple},
        {"OnlyTheBoard", exampleFirst(8),
         "Chybejici radek cislo 1 pri nacitani doplnovacich kamenu!"},
        {"TwelveLines", exampleFirst(12),
         "Chybejici radek cislo 5 pri nacitani doplnovacich kamenu!"},
        {"FifteenLinesLastWithoutLf", exampleFirst(15).substr(0, exampleFirst(15).size() - 1),
         "Chybejici radek cislo 8 pri nacitani doplnovacich kamenu!"},
        {"RefillLineOfSeven", exampleWith(9, "1234567"),
         "Radek 1 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"},
        {"EmptyRefillLine", exampleWith(16, ""),
         "Radek 8 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"},
        {"RefillLineOfSevenWithCr", exampleWith(12, "1234567\r"),
         "Radek 4 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"},
        {"RefillLengthBeforeCharacters", exampleWith(10, "x"),
         "Radek 2 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"},
        {"SevenInRefillLine", exampleWith(9, "12345678"), invalidRefillCharacter(7, 1, '7')},
        {"TrailingSpaceInRefillLine", exampleWith(15, "1234561234 "),
         invalidRefillCharacter(11, 7, ' ')},
        {"TwoCarriageReturnsInRefillLine", exampleWith(13, "56123456\r\r"),
         invalidRefillCharacter(9, 5, '\r')},
        {"LateBadCharacterInRefillLine", exampleWith(11, std::string(999, '3') + "0"),
         invalidRefillCharacter(1000, 3, '0')},
    };
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class GameDescriptionFailure : public GameDescriptionFile,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GameDescriptionFailure, ReportsTheFirstDefect) {
    writeFile("game.txt", GetParam().file);
    Board board;
    RefillColumns refill;
    EXPECT_EQ(loadMessage("game.txt", board, refill), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, GameDescriptionFailure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameDescriptionFile, ExampleLoadsWithEveryLineEnd) {
    // In order: LF, CRLF, LF without the last one, CRLF without the last pair, CRLF with only the
    // last LF gone so that the file ends in CR, and a CRLF first line among LF lines, followed by
    // a surplus empty line.
    const std::vector<std::string> files = {
        joinLines(exampleLines()),
        joinLines(exampleLines(), "\r\n"),
        joinLines(exampleLines()).substr(0, joinLines(exampleLines()).size() - 1),
        joinLines(exampleLines(), "\r\n").substr(0, joinLines(exampleLines(), "\r\n").size() - 2),
        joinLines(exampleLines(), "\r\n").substr(0, joinLines(exampleLines(), "\r\n").size() - 1),
        exampleWith(1, "12241234\r") + "\r\n",
    };
    for (const std::string& file : files) {
        writeFile("game.txt", file);
        Board board;
        RefillColumns refill;
        // Old colours and a moved cursor show that loading replaces a column's state; appending to
        // it or leaving the cursor at 2 would fail the comparison.
        for (RefillColumn& column : refill) {
            column.sequence = {6, 6, 6};
            column.cursor = 2;
        }
        ASSERT_EQ(loadMessage("game.txt", board, refill), "") << file;
        expectExampleLoaded(board, refill);
    }
}

TEST_F(GameDescriptionFile, LinesAfterTheSixteenthChangeNothing) {
    const std::string tails[] = {"", "\n", "garbage\n\n\x00\xFF more", std::string(1 << 20, 'x')};
    for (const std::string& tail : tails) {
        writeFile("game.txt", joinLines(exampleLines()) + tail);
        Board board;
        RefillColumns refill;
        ASSERT_EQ(loadMessage("game.txt", board, refill), "");
        expectExampleLoaded(board, refill);
    }
}

TEST_F(GameDescriptionFile, RefillLineOfAThousandDigits) {
    std::string digits;
    for (int i = 0; i < 1000; ++i) {
        // The digits run 1 to 6 and start again, so a sequence cut or shifted by one position
        // would not compare equal.
        digits += static_cast<char>('1' + i % 6);
    }
    writeFile("game.txt", exampleWith(16, digits));
    Board board;
    RefillColumns refill;
    ASSERT_EQ(loadMessage("game.txt", board, refill), "");
    // Only the colours that can ever be dealt are kept.
    EXPECT_EQ(refill[7].sequence, coloursOf(digits.substr(0, kDealtColourCount)));
}

// Lines longer than what is kept, with their ends and bad bytes at and
// around the points where reading goes on in a new chunk of 64 KiB.
TEST_F(GameDescriptionFile, LongRefillLinesReadToTheirEnd) {
    const auto digits = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('1' + i % 6);
        }
        return text;
    };
    // With the line starting a chunk of 65536 bytes, 65535 digits put the CR in the chunk's last
    // byte, where only the next chunk tells whether an LF follows; 65536 digits put it first in
    // the second chunk. There "\r" before the LF is dropped, but "\r2" makes it a bad character at
    // 65537. Position 140001 lies past two chunks (131072). Position 301 is bad although its
    // colour would not be kept: checking goes on after storing stops.
    const struct {
        const char* name;
        std::string line;
        std::string message;  // "" when it loads
    } cases[] = {
        {"KeptLengthWithCr", digits(256) + "\r", ""},
        {"OneMoreThanKept", digits(257), ""},
        {"BadByteAfterKept", digits(300) + "x1", invalidRefillCharacter(301, 1, 'x')},
        {"CrEndsFirstChunk", digits(65535) + "\r", ""},
        {"CrStartsSecondChunk", digits(65536) + "\r", ""},
        {"CrInsideAtChunkEdge", digits(65536) + "\r2", invalidRefillCharacter(65537, 1, '\r')},
        {"TwoCrsAfterChunks", digits(70000) + "\r\r", invalidRefillCharacter(70001, 1, '\r')},
        {"BadByteInThirdChunk", digits(140000) + "\x80" + digits(5),
         invalidRefillCharacter(140001, 1, '\x80')},
    };
    for (const auto& c : cases) {
        writeFile("game.txt", exampleWith(9, c.line));
        Board board;
        RefillColumns refill;
        EXPECT_EQ(loadMessage("game.txt", board, refill), c.message) << c.name;
        if (c.message.empty()) {
            EXPECT_EQ(refill[0].sequence, coloursOf(digits(kDealtColourCount))) << c.name;
            EXPECT_EQ(refill[1].sequence, coloursOf(kRefillLines[1])) << c.name;
        }
    }
    // The last line, ended by the end of the file with a CR before it.
    writeFile("game.txt", exampleFirst(15) + digits(70000) + "\r");
    Board board;
    RefillColumns refill;
    EXPECT_EQ(loadMessage("game.txt", board, refill), "");
    // Fifteen whole lines come before it, so the unfinished line is the eighth refill line.
    EXPECT_EQ(refill[7].sequence, coloursOf(digits(kDealtColourCount)));
}

TEST_F(GameDescriptionFile, NulIsSplicedIntoTheMessage) {
    // The length 8 is given because a string built from a bare literal ends at its first NUL. The
    // first literal is in two pieces since "\01234" would be read as the octal escape \012
    // followed by 34.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {exampleWith(1, std::string("122\0"
                                    "1234",
                                    8)),
         invalidBoardCharacter(4, 1, '\0')},
        {exampleWith(14, std::string("6123456\0", 8)), invalidRefillCharacter(8, 6, '\0')},
    };
    for (const auto& c : cases) {
        writeFile("game.txt", c.file);
        Board board;
        RefillColumns refill;
        try {
            loadGameDescription("game.txt", board, refill);
            // Reached only if nothing was thrown; without it a load that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const RuntimeException& error) {
            // what() ends at the NUL; the bytes after it are the rest of the message.
            const std::size_t nul = c.message.find('\0');
            // The C string must stop exactly where the bad character was put in, which shows that
            // the NUL itself is in the message.
            ASSERT_EQ(std::strlen(error.what()), nul);
            // Takes as many bytes as the expected message has, so the closing '! after the NUL is
            // compared too.
            EXPECT_EQ(std::string(error.what(), c.message.size()), c.message);
        }
    }
}

TEST_F(GameDescriptionFile, FileThatCannotBeOpened) {
    Board board;
    RefillColumns refill;
    // The name goes into the message as it was passed, spaces and directory included, and a
    // missing directory gives the same message as a missing file.
    EXPECT_EQ(loadMessage("nope.txt", board, refill),
              "Nelze nacist soubor 'nope.txt' s herni plochou!");
    EXPECT_EQ(loadMessage("no dir/x y.txt", board, refill),
              "Nelze nacist soubor 'no dir/x y.txt' s herni plochou!");
}

TEST_F(GameDescriptionFile, DirectoryReadsAsNoLine) {
    // A directory opens but every read fails: the stream's read error counts as
    // a missing line.
    std::filesystem::create_directory("game.txt");
    Board board;
    RefillColumns refill;
    // The message is that of an empty file, not the one for a file that cannot be opened.
    EXPECT_EQ(loadMessage("game.txt", board, refill),
              "Chybejici radek cislo 1 pri nacitani hraci plochy!");
}

TEST_F(GameDescriptionFile, FileBeyondTwoGibibytesLoads) {
    // Sparse, so it costs no disk; a 32-bit build must open it like a 64-bit one.
    writeFile("game.txt", joinLines(exampleLines()));
    std::filesystem::resize_file("game.txt", (std::uintmax_t{3} << 30));
    Board board;
    RefillColumns refill;
    ASSERT_EQ(loadMessage("game.txt", board, refill), "");
    expectExampleLoaded(board, refill);
}

// Stream-level checks: where the stream is left, and how far it is read.
TEST(LoadBoard, LeavesTheStreamAtLineNine) {
    std::istringstream in(joinLines(exampleLines(), "\r\n"));
    Board board;
    loadBoard(in, board);
    EXPECT_EQ(board, exampleBoard());
    std::string next;
    std::getline(in, next);
    EXPECT_EQ(next, kRefillLines[0] + "\r");
}

TEST(LoadBoard, StopsReadingALongLineOnceItIsTooLong) {
    std::istringstream in(std::string(1000, '1') + "\n");
    Board board;
    EXPECT_THROW(loadBoard(in, board), RuntimeException);
    // The longest valid board line is 8 digits, CR and LF, 10 bytes, so after ten bytes without an
    // LF the line is surely too long. tellg gives -1 on a failed stream, so the stream must also
    // be left without its fail bit.
    EXPECT_EQ(in.tellg(), std::streampos(10));
}

TEST(LoadBoard, NineBytesEndingInCrAreEightCharacters) {
    // The ninth byte is a CR, but a digit follows it instead of an LF, so it does not end the line
    // and the length check refuses it.
    std::istringstream in(joinLines(kBoardLines, "\r"));  // every LF replaced: one long line
    Board board;
    EXPECT_THROW(loadBoard(in, board), RuntimeException);
    // Here the same nine bytes are followed by an LF, the CR is dropped and eight characters
    // remain.
    std::istringstream good(joinLines(kBoardLines, "\r\n"));
    loadBoard(good, board);
    EXPECT_EQ(board, exampleBoard());
}

TEST(LoadRefillColumns, ReadsNothingAfterTheEighthLine) {
    const std::string refill = joinLines(kRefillLines);
    std::istringstream in(refill + "not read\n");
    RefillColumns columns;
    loadRefillColumns(in, columns);
    // The eight lines with their LFs take 6 * 9 + 11 + 13 = 78 bytes, and the stream must stand
    // right there, with "not read" still ahead.
    EXPECT_EQ(in.tellg(), std::streampos(static_cast<std::streamoff>(refill.size())));
    EXPECT_EQ(columns[6].sequence, coloursOf(kRefillLines[6]));
}

TEST(LoadRefillLine, LengthsAndPositionsBeyondFourGibibytes) {
    // Lines of more than 2^32 digits, as if their first digits had been read
    // already: a 32-bit counter of the length or of the bad byte's position
    // would wrap here, on 32-bit builds above all.
    constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
    // The first two lines are 2^32 digits long, which 32 bits would turn into 0 and so into a line
    // shorter than 8. In the third, x is the third byte after 2^32 - 2 digits, hence position
    // 4294967297. In the last, the tab follows 3 * 2^32 + 5 = 12884901893 digits.
    const struct {
        const char* name;
        std::uint64_t digitsBefore;
        std::string rest;
        std::string message;  // empty: the line loads
    } cases[] = {
        {"length of exactly 2^32", k4GiB - 1, "1\n", ""},
        {"length past 2^32 by less than 8", k4GiB, "\r\n", ""},
        {"bad byte at position 2^32 + 1", k4GiB - 2, "12x4\n",
         "Sloupec 4294967297 radku 3 popisu doplnovacich kamenu obsahuje neplatny znak 'x'!"},
        {"bad byte far beyond", 3 * k4GiB + 5, "\t\n",
         "Sloupec 12884901894 radku 3 popisu doplnovacich kamenu obsahuje neplatny znak '\t'!"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.rest);
        // Filled beforehand so that the check for emptiness below proves the old colours are
        // cleared, also when the call throws.
        std::vector<Colour> colours = {1, 2, 3};
        std::string message;
        try {
            loadRefillLine(in, 2, colours, c.digitsBefore);
        } catch (const RuntimeException& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_TRUE(colours.empty()) << c.name;  // none of the first 256 is among them
    }
}

}  // namespace
}  // namespace glimmo
