/*
 * Checks the judge's side of the file exchange with a player: the board written to vstup.txt, the
 * move line read from vystup.txt and the removal of an old answer. The parser is run on streams
 * first, against a table of lines, against a second parser built on formatted input and against
 * very long generated lines. The file tests then work in a scratch directory and plant links,
 * pipes and directories at the exchanged names. Results are compared as text, either a described
 * move or the exception's message, so one comparison covers success and failure.
 */
#include "files/player_exchange.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <locale>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "support/board_rows.h"
#include "support/child_process.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

// Expected only when there is nothing at all to read; a lone line feed is an empty line and gives
// kNotFour instead.
const std::string kNoLine = "Nelze nacist radek s popisem tahu!";
// Also the answer to a number outside the range of int. Zero and negative numbers do not end here:
// they are read as numbers and then refused as coordinates.
const std::string kNotFour = "Radek s popisem tahu neobsahuje 4 kladna cisla!";
const std::string kMoreThanFour = "Radek s popisem tahu obsahuje vice nez 4 cisla!";

// The value is the parsed number, not the player's spelling, so "-00000000000000002147483648" is
// reported as -2147483648 and "-0" as 0.
std::string badRow(const std::string& value) {
    return "Popis tahu obsahuje neplatnou souradnici radku '" + value + "'!";
}

std::string badColumn(const std::string& value) {
    return "Popis tahu obsahuje neplatnou souradnici sloupce '" + value + "'!";
}

// A move as the tests compare it: the four 1-based values in move-line order.
std::string describe(const Move& move) {
    // Move holds zero-based coordinates, so one is added to get back the numbers of the line. The
    // addition also promotes the fields to int.
    return "move " + std::to_string(move.column1 + 1) + " " + std::to_string(move.row1 + 1) + " " +
           std::to_string(move.column2 + 1) + " " + std::to_string(move.row2 + 1);
}

// readMoveLine's verdict on a stream: the move or the message.
std::string verdictOn(std::istream& in) {
    // Only RuntimeException becomes a verdict; another exception type leaves this function and
    // fails the test.
    try {
        return describe(readMoveLine(in));
    } catch (const RuntimeException& error) {
        return error.what();
    }
}

std::string verdict(const std::string& content) {
    std::istringstream in(content);
    return verdictOn(in);
}

// The same verdict the plain way: the first line into a string stream of the
// classic locale, read with four `>> int`.
std::string oracleVerdict(const std::string& content) {
    std::istringstream file(content);
    std::string line;
    // getline fails here only if it could take no character, not even the line feed, so "" ends
    // here while "\n" goes on with an empty line.
    if (!std::getline(file, line)) {
        return kNoLine;
    }
    std::istringstream in(line);
    // The classic locale keeps digit grouping of a global locale out of the comparison.
    in.imbue(std::locale::classic());
    int column1 = 0;
    int row1 = 0;
    int column2 = 0;
    int row2 = 0;
    in >> column1 >> row1 >> column2 >> row2;
    // An out-of-range number such as 2147483648 sets the fail bit just as a missing one does.
    // Reaching the end right after the fourth number sets only the end-of-file bit and is no
    // failure.
    if (in.fail()) {
        return kNotFour;
    }
    std::string rest;
    // Skips white space and takes whatever follows, so "3 1 3 2x" leaves "x" here. This comes
    // before the range checks: surplus text is reported even if a coordinate is also wrong.
    if (in >> rest) {
        return kMoreThanFour;
    }
    const auto outside = [](int value) { return value < 1 || value > 8; };
    // The order decides which message a line with several bad values gets: first pair before
    // second, and row before column within a pair. "9 0 1 1" therefore reports row 0, not column
    // 9.
    if (outside(row1))
        return badRow(std::to_string(row1));
    if (outside(column1))
        return badColumn(std::to_string(column1));
    if (outside(row2))
        return badRow(std::to_string(row2));
    if (outside(column2))
        return badColumn(std::to_string(column2));
    return "move " + std::to_string(column1) + " " + std::to_string(row1) + " " +
           std::to_string(column2) + " " + std::to_string(row2);
}

// One line for the parser and its verdict, written as describe gives it or as the message of the
// exception.
struct MoveLineCase {
    std::string content;  // the whole vystup.txt
    std::string expected;
};

// Makes a line readable in a failure message: bytes from 0x20 to 0x7E stay as they are, others
// become a hexadecimal escape without padding, so a line feed shows as \xa.
std::string printable(const std::string& bytes) {
    std::ostringstream out;
    // The unsigned type keeps bytes above 0x7F positive; a signed char 0xFF would be printed as
    // ffffffff.
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            out << byte;
        } else {
            out << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
        }
    }
    return out.str();
}

const std::vector<MoveLineCase>& moveLineCases() {
    // Built once and shared by both table tests. Cases with a NUL byte pass an explicit length,
    // since a plain literal would end at the NUL; one literal is split after \0 because "\02"
    // would be read as a single octal escape. The length 8 covers "3 1 3 ", the NUL and the "2".
    static const std::vector<MoveLineCase> cases = {
        {"3 1 3 2", "move 3 1 3 2"},
        {"3 1 3 2\n", "move 3 1 3 2"},
        {"3 1 3 2\r\n", "move 3 1 3 2"},
        {"  3 1 3 2", "move 3 1 3 2"},
        {"+3 1 3 2", "move 3 1 3 2"},
        {"03 1 3 2", "move 3 1 3 2"},
        {"3  1\t3 \r\v\f2 \t\r", "move 3 1 3 2"},
        {"\r\v\f\t 3 1 3 2", "move 3 1 3 2"},
        {"0000000000000000000000003 1 3 2", "move 3 1 3 2"},
        {"3 1 3 2\nanything at all\n", "move 3 1 3 2"},
        {"3 1 3 2\n\n", "move 3 1 3 2"},
        {"3 1 3 1", "move 3 1 3 1"},
        {"1 1 8 8", "move 1 1 8 8"},
        {"+8 +8 +1 +1", "move 8 8 1 1"},
        {"", kNoLine},
        {"\n", kNotFour},
        {"\r\n", kNotFour},
        {"   ", kNotFour},
        {"3 1 3", kNotFour},
        {"3 1 3\n2", kNotFour},
        {"3,1,3,2", kNotFour},
        {"3 1 3 x", kNotFour},
        {"x 1 3 2", kNotFour},
        {"3 1 3 12345678901", kNotFour},
        {"3 1 3 2147483648", kNotFour},
        {"3 1 3 -2147483649", kNotFour},
        {"3 1 3 99999999999999999999999", kNotFour},
        {"3 1 3 +", kNotFour},
        {"3 1 3 -", kNotFour},
        {"3 1 3 +-2", kNotFour},
        {"3 1 3 - 2", kNotFour},
        {"3 1 3 ++2", kNotFour},
        {"3 1 3 .5", kNotFour},
        {std::string("3 1 3 \0"
                     "2",
                     8),
         kNotFour},
        {"3 1 3 \xEF\xBC\x92", kNotFour},
        {"3 1 3x 2", kNotFour},
        {"3 1 3 2 5", kMoreThanFour},
        {"3 1 3 2x", kMoreThanFour},
        {"3 1 3 2.0", kMoreThanFour},
        {"3 1 3 2 # comment", kMoreThanFour},
        {"3 1 3 2 9 9 9 9", kMoreThanFour},
        {"3 1 3 2 \r\r x", kMoreThanFour},
        {std::string("3 1 3 2\0", 8), kMoreThanFour},
        {"3 1 3 2\r\r", "move 3 1 3 2"},
        {"3 1 3 2147483647", badRow("2147483647")},
        {"3 1 3 -2147483648", badRow("-2147483648")},
        {"3 1 3 -00000000000000002147483648", badRow("-2147483648")},
        {"3 1 3 9", badRow("9")},
        {"0 1 3 2", badColumn("0")},
        {"-1 1 3 2", badColumn("-1")},
        {"9 0 1 1", badRow("0")},
        {"9 9 1 1", badRow("9")},
        {"1 1 0 1", badColumn("0")},
        {"1 1 9 9", badRow("9")},
        {"-0 1 3 2", badColumn("0")},
        {"3 1 3 2 5 x", kMoreThanFour},
    };
    return cases;
}

TEST(ReadMoveLine, TableOfLines) {
    for (const MoveLineCase& c : moveLineCases()) {
        EXPECT_EQ(verdict(c.content), c.expected) << "line: " << printable(c.content);
    }
}

// Holds the comparison parser to the same table, so that the random test below rests on one whose
// answers are known for these lines.
TEST(ReadMoveLine, TableAgreesWithFormattedInput) {
    for (const MoveLineCase& c : moveLineCases()) {
        EXPECT_EQ(oracleVerdict(c.content), c.expected) << "line: " << printable(c.content);
    }
}

TEST(ReadMoveLine, GivesZeroBasedMove) {
    std::istringstream in("3 1 3 2\r\n");
    const Move move = readMoveLine(in);
    EXPECT_EQ(move.column1, 2);
    EXPECT_EQ(move.row1, 0);
    EXPECT_EQ(move.column2, 2);
    EXPECT_EQ(move.row2, 1);
}

TEST(ReadMoveLine, StopsAfterTheFirstLineFeed) {
    std::istringstream in("3 1 3 2  \r\nsecond line");
    // The spaces and the CR before the line feed must be consumed as well, or they would show up
    // in rest.
    readMoveLine(in);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "second line");
}

// Random short lines of numbers, signs, white space and stray bytes.
class RandomMoveLine {
public:
    // The seed fixes the engine's output, so a failing line comes up again on the next run of the
    // same build.
    explicit RandomMoveLine(std::uint32_t seed) : random_(seed) {}

    std::string next() {
        std::string line;
        // Zero pieces are allowed and give an empty line. Pieces are joined without a separator,
        // so neighbours can fuse: "1" followed by "+2" makes "1+2".
        const int tokens = pick(0, 7);
        for (int i = 0; i < tokens; ++i) {
            // Three of six outcomes give a number, two white space and one a stray byte, so that a
            // fair share of lines gets as far as the later checks.
            switch (pick(0, 5)) {
                case 0:
                case 1:
                case 2:
                    line += number();
                    break;
                case 3:
                case 4:
                    line += space();
                    break;
                default:
                    line += stray();
                    break;
            }
        }
        // One line in four gets a second line, which must not influence the verdict.
        if (pick(0, 3) == 0) {
            line += "\n" + number() + space() + stray();
        }
        return line;
    }

private:
    // Both ends are included, so callers that index an array pass its size minus one.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string number() {
        // Beside the small values stand the borders of 32-bit and 64-bit integers. A parser that
        // let its value wrap would take 4294967296 for 0 and so give a coordinate message where
        // the number is simply out of range.
        static const char* const kDigits[] = {"0",
                                              "1",
                                              "2",
                                              "3",
                                              "4",
                                              "5",
                                              "6",
                                              "7",
                                              "8",
                                              "9",
                                              "10",
                                              "2147483647",
                                              "2147483648",
                                              "2147483649",
                                              "4294967295",
                                              "4294967296",
                                              "9223372036854775807",
                                              "9223372036854775808",
                                              "18446744073709551616",
                                              "123456789012345678901234567890"};
        std::string text;
        // Three of ten outcomes add a sign or a pair of opposite signs; a pair can never start a
        // valid number.
        switch (pick(0, 9)) {
            case 0:
                text += '+';
                break;
            case 1:
                text += '-';
                break;
            case 2:
                text += pick(0, 1) ? "+-" : "-+";
                break;
            default:
                break;
        }
        // One number in four gets 1 to 20 leading zeros, which must not count towards overflow.
        text += std::string(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(1, 20) : 0), '0');
        // One time in eight the digits are left out, so the result may be empty, a bare sign or
        // zeros alone.
        if (pick(0, 7) != 0) {
            text += kDigits[pick(0, static_cast<int>(std::size(kDigits)) - 1)];
        }
        return text;
    }

    std::string space() {
        // These are the white space characters of the classic locale except the line feed, which
        // would end the line and is left to stray().
        static const char kSpaces[] = {' ', '\t', '\r', '\v', '\f'};
        std::string text;
        // May add nothing, in which case the neighbouring pieces touch.
        for (int i = pick(0, 3); i > 0; --i) {
            text += kSpaces[pick(0, static_cast<int>(sizeof kSpaces) - 1)];
        }
        return text;
    }

    std::string stray() {
        static const char kStray[] = {'x', 'Z', '\0', '\xFF', '\x80', '.', ',',  '+',
                                      '-', '#', '\n', '\x01', '\x1F', 'e', '\b', '\x0E'};
        // The count and character constructor keeps a NUL as a real byte; building from a C string
        // would lose it.
        return std::string(1, kStray[pick(0, static_cast<int>(sizeof kStray) - 1)]);
    }

    std::mt19937 random_;
};

#if defined(__i386__) || defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
// Set for 32-bit x86, for builds with the address sanitizer and for builds with assertions on; the
// tests below then use fewer and shorter lines.
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif

TEST(ReadMoveLine, RandomLinesAgreeWithFormattedInput) {
    RandomMoveLine lines(20240611);
    const int count = kSlowBuild ? 20000 : 200000;
    for (int i = 0; i < count; ++i) {
        const std::string line = lines.next();
        // ASSERT stops at the first line on which the two parsers differ, instead of reporting up
        // to 200000 of them.
        ASSERT_EQ(verdict(line), oracleVerdict(line)) << "line: " << printable(line);
    }
}

// A stream of runs of one byte each, made on the fly; it counts what it hands out.
class GeneratedBytes : public std::streambuf {
public:
    // The count is reduced as bytes are handed out, so a stream can be read through only once.
    struct Run {
        char byte;
        std::uint64_t count;
    };

    explicit GeneratedBytes(std::vector<Run> runs) : runs_(std::move(runs)) {}

    // Bytes taken from the stream so far.
    std::uint64_t consumed() const {
        // handedOut_ counts whole chunks as soon as they are in the buffer, so the part not yet
        // read is taken off: after 8 bytes of a full chunk, 65536 - 65528 = 8. Before the first
        // chunk both pointers are null and the result is 0.
        return handedOut_ - static_cast<std::uint64_t>(egptr() - gptr());
    }

protected:
    // Called by the stream when its buffer is used up. It fills the chunk from as many runs as
    // fit, and a run longer than the space left goes on in the next call.
    int_type underflow() override {
        std::size_t filled = 0;
        while (filled < sizeof chunk_ && run_ < runs_.size()) {
            Run& run = runs_[run_];
            // The minimum is taken in 64 bits because a run's count may exceed size_t on a 32-bit
            // build; the result is at most the chunk size, so the cast loses nothing.
            const std::size_t take = static_cast<std::size_t>(
                std::min<std::uint64_t>(run.count, sizeof chunk_ - filled));
            std::fill_n(chunk_ + filled, take, run.byte);
            filled += take;
            run.count -= take;
            if (run.count == 0) {
                ++run_;
            }
        }
        // With no run left the buffer pointers stay where they are, at the end, so consumed()
        // remains right after the end of the stream.
        if (filled == 0) {
            return traits_type::eof();
        }
        handedOut_ += filled;
        setg(chunk_, chunk_, chunk_ + filled);
        // The conversion keeps a byte 0xFF distinct from the end-of-file value.
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    std::vector<Run> runs_;
    std::size_t run_ = 0;
    std::uint64_t handedOut_ = 0;
    // The only storage for the content, reused for each chunk, so the generator's own memory does
    // not grow with the line.
    char chunk_[64 * 1024];
};

// Turns text into runs of length one, so short text can stand before and after a long run.
std::vector<GeneratedBytes::Run> textRuns(const std::string& text) {
    std::vector<GeneratedBytes::Run> runs;
    for (char byte : text) {
        runs.push_back({byte, 1});
    }
    return runs;
}

// Linux gives ru_maxrss in kibibytes. It is a high-water mark, so a buffer that has already been
// freed still counts.
long peakKibibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The first line of the stream is before, then filler repeated to the wanted length, then after.
struct LongLineCase {
    const char* name;
    std::string before;
    char filler;
    std::string after;  // the rest of the first line
    std::string expected;
};

TEST(ReadMoveLine, LongLinesInBoundedMemory) {
    // A gibibyte for the first case; the others are long enough to show any
    // buffering of the line and short enough to keep the test quick.
    const std::uint64_t gibibyte = std::uint64_t{1} << 30;
    // 16 MiB in a slow build, 64 MiB otherwise.
    const std::uint64_t shorter = std::uint64_t{1} << (kSlowBuild ? 24 : 26);
    // Long runs of zeros must neither overflow nor change the value, long runs of white space must
    // be skipped, and a long run of sevens must be refused as out of range, all without storing
    // the line.
    const LongLineCase cases[] = {
        {"zeros before the fourth", "3 1 3 ", '0', "2", "move 3 1 3 2"},
        {"zeros before the first", "", '0', "3 1 3 2", "move 3 1 3 2"},
        {"zeros before a bad row", "3 1 3 -", '0', "9 ", badRow("-9")},
        {"spaces only", "", ' ', "", kNotFour},
        {"spaces before the fourth", "3 1 3", '\t', "", kNotFour},
        {"digits", "3 1 3 ", '7', "", kNotFour},
        {"spaces after the fourth", "3 1 3 2", ' ', "\r", "move 3 1 3 2"},
        {"spaces and then text", "3 1 3 2", ' ', "x", kMoreThanFour},
    };
    for (const LongLineCase& c : cases) {
        // The address comparison picks out the first element, which works because the loop takes
        // the cases by reference.
        const std::uint64_t length = (&c == cases && !kSlowBuild) ? gibibyte : shorter;
        std::vector<GeneratedBytes::Run> runs = textRuns(c.before);
        runs.push_back({c.filler, length});
        // The second line gives a parser that reads too far something to consume, which the count
        // below would show.
        for (const GeneratedBytes::Run& run : textRuns(c.after + "\nsecond line")) {
            runs.push_back(run);
        }
        GeneratedBytes bytes(std::move(runs));
        std::istream in(&bytes);
        const long peakBefore = peakKibibytes();
        EXPECT_EQ(verdictOn(in), c.expected) << c.name;
        const long grownKibibytes = peakKibibytes() - peakBefore;
        // The bound is half the line's size in kibibytes, 32768 for 64 MiB, so keeping the whole
        // line in memory would exceed it.
        EXPECT_LT(grownKibibytes, static_cast<long>(length / 1024 / 2)) << c.name;
        // Checked for accepted lines only; for a refused line the test sets no rule on where
        // reading stops. The final 1 is the line feed: the first case consumes 6 + length + 1 + 1
        // bytes.
        if (c.expected.rfind("move", 0) == 0) {
            // Read up to the first LF and no further.
            EXPECT_EQ(bytes.consumed(), c.before.size() + length + c.after.size() + 1) << c.name;
        }
    }
}

class PlayerExchangeFiles : public ScratchDirectoryTest {
protected:
    // Returns the message of the RuntimeException, or an empty string when the operation succeeds.
    // It takes a plain function pointer, so the lambdas passed to it cannot capture anything.
    static std::string messageOf(void (*operation)()) {
        try {
            operation();
        } catch (const RuntimeException& error) {
            return error.what();
        }
        return "";
    }
};

const test_support::BoardRows kRows = {"11341234", "23412341", "34123412", "41234123",
                                       "12341234", "23412341", "34123412", "41234165"};

Board sampleBoard() { return test_support::boardFromRows(kRows); }

// The expected text is built from the same rows as the board, so a test compares the writer with
// the rows and not with itself.
std::string sampleBoardText() { return test_support::crlfBoardLines(kRows); }

TEST(WriteBoardText, EightyBytesRowByRow) {
    std::ostringstream out;
    writeBoardText(out, sampleBoard());
    EXPECT_EQ(out.str(), sampleBoardText());
    EXPECT_EQ(out.str().size(), 80u);
}

TEST_F(PlayerExchangeFiles, PlayerInputByteForByte) {
    const struct {
        std::int32_t remaining;
        std::string firstLine;
    } cases[] = {{1, "1\r\n"}, {12, "12\r\n"}, {100, "100\r\n"}, {2147483647, "2147483647\r\n"}};
    writeFile("vstup.txt", std::string(500, 'x'));  // an older, longer file is cut
    for (const auto& c : cases) {
        writePlayerInput(c.remaining, sampleBoard());
        EXPECT_EQ(readFile("vstup.txt"), c.firstLine + sampleBoardText());
    }
    // The file now holds 92 bytes, from the ten-digit count. Writing the shorter text again shows
    // that the rest is cut: 2 digits, CR LF and 80 bytes of board make 84.
    writePlayerInput(12, sampleBoard());
    EXPECT_EQ(readFile("vstup.txt").size(), 84u);
}

TEST_F(PlayerExchangeFiles, PlayerInputThatCannotBeOpened) {
    std::filesystem::create_directory("vstup.txt");
    EXPECT_EQ(messageOf([] { writePlayerInput(3, sampleBoard()); }),
              "Nelze otevrit soubor vstup.txt pro zapis!");
}

// Calls writePlayerInput as a user whom file permissions bind: in a child
// process that gives up root's rights where the tests run as root. Returns
// 0 when it wrote the file, 1 when it reported that it could not, and other
// values when the test could not be set up.
int writePlayerInputAsOrdinaryUser() {
    // A child is needed because a process that has given up root's rights cannot take them back,
    // and the later tests run in the parent.
    const int status = test_support::waitForChildProcess(test_support::startChildProcess([] {
        constexpr uid_t kNobody = 65534;
        // The group has to go first: once the user is changed, the process may no longer change
        // its group.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            return 3;
        }
        try {
            writePlayerInput(3, sampleBoard());
        } catch (const RuntimeException& e) {
            // Only the expected message counts as a refusal; another text gives 4, so it cannot
            // pass for the result the test looks for.
            return std::string(e.what()) == "Nelze otevrit soubor vstup.txt pro zapis!" ? 1 : 4;
        }
        return 0;
    }));
    // 5 stands for a child that did not exit normally, for example one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 5;
}

TEST_F(PlayerExchangeFiles, PlayerInputThatMayNotBeWritten) {
    namespace fs = std::filesystem;
    fs::permissions(".", fs::perms::all);  // the user may create files here
    writeFile("vstup.txt", "stary vstup\r\n");
    fs::permissions("vstup.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(writePlayerInputAsOrdinaryUser(), 1);
    // The refused attempt must not have cut or changed the old text.
    EXPECT_EQ(readFile("vstup.txt"), "stary vstup\r\n");

    // The second round differs only in the file's permissions, which shows that they caused the
    // refusal and not the way the child was set up.
    fs::permissions("vstup.txt", fs::perms::all);
    EXPECT_EQ(writePlayerInputAsOrdinaryUser(), 0);
    EXPECT_EQ(readFile("vstup.txt"), "3\r\n" + sampleBoardText());
}

// What a player may leave at the name of one of the judge's files, made in
// the current directory; the file outside that a link leads to is
// "jinde/cil.txt", holding "cizi".
enum class Leftover { SymbolicLink, DanglingLink, NamedPipe, NamedPipeWithReader, Directory };

// Names the case in a failure message, since the loops run the same checks for several leftovers.
const char* leftoverName(Leftover leftover) {
    switch (leftover) {
        case Leftover::SymbolicLink:
            return "symbolic link";
        case Leftover::DanglingLink:
            return "dangling link";
        case Leftover::NamedPipe:
            return "named pipe";
        case Leftover::NamedPipeWithReader:
            return "named pipe with a reader";
        case Leftover::Directory:
            return "directory";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so
    // compilers can warn when a new one is not handled.
    return "?";
}

// The loops go through this list, so a new enumerator is tested only after it is added here as
// well.
constexpr Leftover kLeftovers[] = {Leftover::SymbolicLink, Leftover::DanglingLink,
                                   Leftover::NamedPipe, Leftover::NamedPipeWithReader,
                                   Leftover::Directory};

// Keeps the leftover in place for a test; a pipe with a reader has a
// descriptor open on it for as long as this lives.
class PlantedLeftover {
public:
    PlantedLeftover(Leftover leftover, const char* name) {
        namespace fs = std::filesystem;
        // Does not fail when the directory is already there, so leftovers can be planted one after
        // another in the same scratch directory.
        fs::create_directories("jinde");
        test_support::writeFile("jinde/cil.txt", "cizi");
        switch (leftover) {
            case Leftover::SymbolicLink:
                // A relative link target is resolved from the directory that holds the link, here
                // the current one.
                fs::create_symlink("jinde/cil.txt", name);
                break;
            case Leftover::DanglingLink:
                fs::create_symlink("jinde/nikde.txt", name);
                break;
            case Leftover::NamedPipe:
            case Leftover::NamedPipeWithReader:
                // EXPECT is used because the ASSERT macros return from the function, which a
                // constructor does not allow.
                EXPECT_EQ(mkfifo(name, 0666), 0);
                if (leftover == Leftover::NamedPipeWithReader) {
                    // Without O_NONBLOCK this open would wait for a writer. While the reader is
                    // there, a non-blocking open for writing succeeds instead of failing with
                    // ENXIO, so the pipe has to be recognised in another way.
                    reader_ = open(name, O_RDONLY | O_NONBLOCK);
                }
                break;
            case Leftover::Directory:
                fs::create_directory(name);
                break;
        }
    }
    // Closes the reader but leaves the planted entry in place; it has to be gone before the next
    // one is made under the same name.
    ~PlantedLeftover() {
        if (reader_ >= 0) {
            close(reader_);
        }
    }
    // A copy would close the same descriptor a second time.
    PlantedLeftover(const PlantedLeftover&) = delete;
    PlantedLeftover& operator=(const PlantedLeftover&) = delete;

private:
    int reader_ = -1;
};

TEST_F(PlayerExchangeFiles, PlayerInputNeverWrittenThroughALeftover) {
    // Whatever the player left at the name, nothing is written through it,
    // nothing waits for a pipe, and the file that a link leads to is untouched.
    for (const Leftover leftover : kLeftovers) {
        // Lives to the end of the round, so a pipe's reader is still open during the write.
        const PlantedLeftover planted(leftover, "vstup.txt");
        EXPECT_EQ(messageOf([] { writePlayerInput(3, sampleBoard()); }),
                  "Nelze otevrit soubor vstup.txt pro zapis!")
            << leftoverName(leftover);
        EXPECT_EQ(readFile("jinde/cil.txt"), "cizi") << leftoverName(leftover);
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(std::filesystem::exists("jinde/nikde.txt")) << leftoverName(leftover);
        // Removes a link itself and not its target, and handles the pipe and the directory as
        // well.
        std::filesystem::remove_all("vstup.txt");
    }
}

TEST_F(PlayerExchangeFiles, PlayerInputThroughAHardLinkReachesBothNames) {
    // A hard link is the same regular file under two names in reach of the
    // one who made it: both show the new text.
    writeFile("vstup.txt", std::string(300, 'x'));
    std::filesystem::create_hard_link("vstup.txt", "kopie.txt");
    // The text goes into the existing file; putting a new file in its place would leave the old
    // text under kopie.txt.
    writePlayerInput(12, sampleBoard());
    EXPECT_EQ(readFile("vstup.txt"), "12\r\n" + sampleBoardText());
    EXPECT_EQ(readFile("kopie.txt"), "12\r\n" + sampleBoardText());
}

TEST_F(PlayerExchangeFiles, PlayerMoveNeverReadThroughALeftover) {
    // A link to a file holding a valid move, a pipe that no one writes, a
    // directory: each is a move file that cannot be opened.
    for (const Leftover leftover : kLeftovers) {
        const PlantedLeftover planted(leftover, "vystup.txt");
        // Replaces the planted content with a valid move, so following the link would succeed and
        // messageOf would return an empty string.
        writeFile("jinde/cil.txt", "3 1 3 2\n");
        EXPECT_EQ(messageOf([] { readPlayerMove(); }),
                  "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!")
            << leftoverName(leftover);
        std::filesystem::remove_all("vystup.txt");
    }
}

TEST_F(PlayerExchangeFiles, ClearRemovesEveryLeftoverButNeverItsTarget) {
    for (const Leftover leftover : kLeftovers) {
        const PlantedLeftover planted(leftover, "vystup.txt");
        EXPECT_EQ(messageOf(clearPlayerOutput), "") << leftoverName(leftover);
        // symlink_status looks at the entry itself. exists() follows links and would call a
        // dangling link absent even if it had not been removed. The next round also needs the name
        // to be free.
        EXPECT_EQ(std::filesystem::symlink_status("vystup.txt").type(),
                  std::filesystem::file_type::not_found)
            << leftoverName(leftover);
        EXPECT_EQ(readFile("jinde/cil.txt"), "cizi") << leftoverName(leftover);
    }
}

TEST_F(PlayerExchangeFiles, PlayerInputReplacesAFileBeyondTwoGibibytes) {
    // A sparse file, so it costs no disk; a 32-bit build must cut it like a 64-bit one.
    writeFile("vstup.txt", "x");
    // 3 * 2^30 = 3221225472 bytes, more than a signed 32-bit file offset can hold (2147483647).
    // The wide type keeps the shift from overflowing an int.
    std::filesystem::resize_file("vstup.txt", std::uintmax_t{3} << 30);
    writePlayerInput(1, sampleBoard());
    EXPECT_EQ(readFile("vstup.txt"), "1\r\n" + sampleBoardText());
}

TEST_F(PlayerExchangeFiles, NewPlayerInputHasTheUsualPermissions) {
    // Fixes the mask so that the result does not depend on the user's setting: 0666 without 022
    // gives 0644. The mask belongs to the whole process, so it is put back right after the write.
    // The file must not exist yet, because an existing one keeps its mode.
    const mode_t previous = umask(022);
    writePlayerInput(1, sampleBoard());
    umask(previous);
    struct stat status {};
    ASSERT_EQ(stat("vstup.txt", &status), 0);
    // The lowest nine bits are the permissions; st_mode also carries the file type.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(PlayerExchangeFiles, ClearRemovesAnOldAnswer) {
    writeFile("vystup.txt", "3 1 3 2\r\n");
    EXPECT_EQ(messageOf(clearPlayerOutput), "");
    EXPECT_FALSE(std::filesystem::exists("vystup.txt"));
    EXPECT_EQ(messageOf(clearPlayerOutput), "");  // nothing there: the normal case
}

TEST_F(PlayerExchangeFiles, ClearRemovesAnEmptyDirectory) {
    std::filesystem::create_directory("vystup.txt");
    EXPECT_EQ(messageOf(clearPlayerOutput), "");
    EXPECT_FALSE(std::filesystem::exists("vystup.txt"));
}

TEST_F(PlayerExchangeFiles, ClearFailsOnWhatCannotBeRemoved) {
    // remove cannot delete a directory with something in it, and a directory
    // can be opened for reading, so it is reported as not removed.
    std::filesystem::create_directories("vystup.txt/inside");
    EXPECT_EQ(messageOf(clearPlayerOutput),
              "Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!");
}

TEST_F(PlayerExchangeFiles, ReadPlayerMoveFromTheFile) {
    // A shorter set than the table above: it shows that the same rules hold when the line comes
    // from the file, including that a bad second line is ignored and an empty first line is not
    // skipped.
    const struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"3 1 3 2\r\n9 9 9 9\r\n", "move 3 1 3 2"},
        {"  +03 1 3  2", "move 3 1 3 2"},
        {"", kNoLine},
        {"\n3 1 3 2\n", kNotFour},
        {"3 1 3 2 5\r\n", kMoreThanFour},
        {"9 9 1 1\n", badRow("9")},
    };
    for (const auto& c : cases) {
        writeFile("vystup.txt", c.content);
        std::string result;
        try {
            result = describe(readPlayerMove());
        } catch (const RuntimeException& error) {
            result = error.what();
        }
        EXPECT_EQ(result, c.expected) << printable(c.content);
        // Checked after refused lines too: reading must not remove the file, whatever the verdict.
        EXPECT_TRUE(std::filesystem::exists("vystup.txt"));  // left for the next turn to delete
    }
}

TEST_F(PlayerExchangeFiles, ReadPlayerMoveWithoutTheFile) {
    EXPECT_EQ(messageOf([] { readPlayerMove(); }),
              "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!");
}

TEST_F(PlayerExchangeFiles, ReadPlayerMoveBeyondTwoGibibytes) {
    // Sparse files, so they cost no disk; a 32-bit build must read them like a 64-bit one.
    const std::uintmax_t size = std::uintmax_t{3} << 30;
    writeFile("vystup.txt", "3 1 3 2\n");
    std::filesystem::resize_file("vystup.txt", size);
    // The line feed ends the move line before the NUL bytes that fill the rest of the file.
    EXPECT_EQ(describe(readPlayerMove()), "move 3 1 3 2");
    writeFile("vystup.txt", "3 1 3 2");
    std::filesystem::resize_file("vystup.txt", size);  // the line goes on in NUL bytes
    // NUL is not white space, so the bytes after the fourth number count as further text, and the
    // first of them is enough to decide.
    EXPECT_EQ(messageOf([] { readPlayerMove(); }), kMoreThanFour);
}

}  // namespace
}  // namespace glimmo
