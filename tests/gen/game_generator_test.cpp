// Generated games: the golden files (written by an independent Python version of
// the documented algorithm) match byte for byte in every build; every game loads
// with the judge's loader, has no triple and a scoring exchange; refill lengths
// stay in their range; options are parsed strictly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/game_description.h"
#include "gen/game_generator.h"
#include "gen/game_set.h"
#include "gen/seed.h"
#include "rules/valid_move.h"
#include "support/scratch_directory.h"

namespace glimmo::gen {
namespace {

// The build passes the directory in as a macro. Wrapping it in std::string lets + join it to the
// literal.
const std::string kGolden = std::string(GLIMMO_GEN_TEST_DIR) + "/golden";

// Text of the index-th game of a seed, counted from 1. Each next() goes on in one random stream,
// so game 3 is reached only by drawing games 1 and 2 first. An index of 0 would skip the loop and
// describe a game nobody drew. The generator is made afresh on each call, so calls do not
// influence one another.
std::string generate(std::uint64_t seed, RefillLength length, int index, LineEnd lineEnd) {
    GameGenerator generator(seed, length);
    GeneratedGame game;
    for (int i = 0; i < index; ++i)
        game = generator.next();
    return describeGame(game, lineEnd);
}

TEST(GameGeneratorTest, GoldenFilesAreReproducedByteForByte) {
    EXPECT_EQ(generate(20261216, {256, 256}, 1, LineEnd::lf),
              test_support::readFile(kGolden + "/game-20261216-1.txt"));
    // The seed is 2^64 - 1, the largest there is. As the third game of a ranged length, it also
    // depends on each length and colour drawn for the two games before it, so a single draw too
    // many or too few changes the text.
    EXPECT_EQ(generate(18446744073709551615U, {8, 40}, 3, LineEnd::crlf),
              test_support::readFile(kGolden + "/game-18446744073709551615-3.txt"));
}

// Adds nothing to the base but a suite name. Its tests use relative file names and rely on the
// base for the scratch directory.
class GeneratedGameFileTest : public ScratchDirectoryTest {};

// Several hundred games of each length option, each written as a file and
// loaded back as the judge loads it.
TEST_F(GeneratedGameFileTest, EveryGameLoadsAndHasAScoringExchange) {
    // The shortest length allowed, a fixed one, a wide range, and a narrow range with values on
    // both sides of 256.
    const std::vector<RefillLength> lengths{{8, 8}, {256, 256}, {8, 300}, {255, 257}};
    // Counts on through all the loops, 4 lengths by 2 line ends by 100 games, so the 800 files
    // have 800 different names.
    int files = 0;
    for (const RefillLength& length : lengths) {
        for (const LineEnd lineEnd : {LineEnd::lf, LineEnd::crlf}) {
            // The seed follows from the length, 8008 for 8-8 and 8300 for 8-300, so each length
            // has its own games. The line end has no part in it: both forms are tried on the same
            // 100 games.
            GameGenerator generator(length.minimum * 1000 + length.maximum, length);
            for (int i = 0; i < 100; ++i) {
                const GeneratedGame game = generator.next();
                // A new file each time: truncating one file again and again
                // waits for the disk on some file systems.
                const std::string name = "game-" + std::to_string(files++) + ".txt";
                writeFile(name, describeGame(game, lineEnd));
                Board board;
                RefillColumns refill;
                // An assertion, because after a failed load the board and the lines hold nothing
                // worth comparing.
                ASSERT_NO_THROW(loadGameDescription(name, board, refill));
                EXPECT_EQ(board, game.board);
                EXPECT_FALSE(hasTriple(board));
                EXPECT_TRUE(hasValidMove(board));
                for (int c = 0; c < kBoardSize; ++c) {
                    // The loader keeps the colours that can ever be dealt.
                    const std::vector<Colour>& drawn = game.refill[c].sequence;
                    // A line may be shorter than the number of colours dealt. The minimum keeps
                    // begin() + kept inside the line, and a short line is then compared whole.
                    const std::size_t kept = std::min<std::size_t>(drawn.size(), kDealtColourCount);
                    EXPECT_EQ(refill[c].sequence,
                              std::vector<Colour>(drawn.begin(), drawn.begin() + kept));
                    EXPECT_EQ(refill[c].cursor, 0);
                }
            }
        }
    }
}

TEST(GameGeneratorTest, RefillLengthsCoverTheirWholeRangeAndNoMore) {
    for (const RefillLength length : {RefillLength{8, 8}, RefillLength{8, 12},
                                      RefillLength{300, 301}, RefillLength{1000, 1000}}) {
        GameGenerator generator(1, length);
        // A set compared for equality fails both ways, for a length never drawn and for one
        // outside the range. With 60 games of several lines each, every value of these small
        // ranges has ample chances, and the fixed seed makes the outcome the same on each run.
        std::set<std::size_t> seen;
        for (int i = 0; i < 60; ++i) {
            for (const RefillColumn& column : generator.next().refill)
                seen.insert(column.sequence.size());
        }
        std::set<std::size_t> expected;
        // Both ends belong to the range: 8-12 expects the five lengths 8, 9, 10, 11 and 12.
        for (std::size_t n = length.minimum; n <= length.maximum; ++n)
            expected.insert(n);
        EXPECT_EQ(seen, expected) << length.minimum << "-" << length.maximum;
    }
}

TEST(GameGeneratorTest, GamesOfOneSeedDifferAndSeedsDiffer) {
    GameGenerator generator(3, {});
    const std::string first = describeGame(generator.next(), LineEnd::lf);
    const std::string second = describeGame(generator.next(), LineEnd::lf);
    EXPECT_NE(first, second);
    EXPECT_NE(first, generate(4, {}, 1, LineEnd::lf));
    // The counterpart to the two inequalities: they would also hold for a generator that never
    // repeats itself. A new generator with the same seed must give the same first game.
    EXPECT_EQ(first, generate(3, {}, 1, LineEnd::lf));
}

TEST(GameGeneratorTest, CrLfDiffersFromLfOnlyInLineEnds) {
    std::string lf = generate(11, {8, 20}, 2, LineEnd::lf);
    std::string crlf = generate(11, {8, 20}, 2, LineEnd::crlf);
    // std::remove only moves the kept characters forward and returns their new end; erase then
    // cuts off the leftover tail.
    crlf.erase(std::remove(crlf.begin(), crlf.end(), '\r'), crlf.end());
    EXPECT_EQ(crlf, lf);
    EXPECT_EQ(std::count(lf.begin(), lf.end(), '\n'), 16);
}

TEST(GameGeneratorTest, RefillLengthsAreParsedStrictly) {
    struct Case {
        std::string text;
        std::uint32_t minimum;  // 0: refused
        std::uint32_t maximum;
    };
    // Both limits are tried from either side: 8 and 1000000 are taken, 7 and 1000001 refused.
    // 4294967304 is 2^32 + 8, which would turn into a valid 8 if it were cut to 32 bits before the
    // range check. Leading zeros are allowed, but signs, spaces and hexadecimal are not.
    const std::vector<Case> cases{{"256", 256, 256},
                                  {"8", 8, 8},
                                  {"8-8", 8, 8},
                                  {"8-1000000", 8, 1000000},
                                  {"0008", 8, 8},
                                  {"7", 0, 0},
                                  {"1000001", 0, 0},
                                  {"12-8", 0, 0},
                                  {"", 0, 0},
                                  {"-", 0, 0},
                                  {"8-", 0, 0},
                                  {"-8", 0, 0},
                                  {"8-9-10", 0, 0},
                                  {" 8", 0, 0},
                                  {"+8", 0, 0},
                                  {"0x10", 0, 0},
                                  {"99999999999", 0, 0},
                                  {"4294967304", 0, 0}};
    for (const Case& c : cases) {
        // Zero can stand for a refusal because no valid length is below 8.
        if (c.minimum == 0) {
            EXPECT_THROW(parseRefillLength(c.text), std::invalid_argument) << c.text;
        } else {
            const RefillLength length = parseRefillLength(c.text);
            EXPECT_EQ(length.minimum, c.minimum) << c.text;
            EXPECT_EQ(length.maximum, c.maximum) << c.text;
        }
    }
    // The constructor checks the length itself, since a RefillLength can be built without the
    // parser: 7 is below the minimum, and 9-8 runs backwards.
    EXPECT_THROW(GameGenerator(1, RefillLength{7, 9}), std::invalid_argument);
    EXPECT_THROW(GameGenerator(1, RefillLength{9, 8}), std::invalid_argument);
}

TEST(GameGeneratorTest, SeedsAreParsedStrictly) {
    EXPECT_EQ(parseSeed("0"), 0U);
    EXPECT_EQ(parseSeed("18446744073709551615"), 18446744073709551615U);
    EXPECT_EQ(parseSeed("007"), 7U);
    // Three of these overflow 64 bits: 18446744073709551616 is 2^64 and would wrap to 0,
    // 99999999999999999999 has as many digits as the largest seed, and 184467440737095516150 is
    // that seed with one more digit.
    for (const char* bad : {"", "-1", "+1", "18446744073709551616", "99999999999999999999", "1e3",
                            " 1", "0x1", "184467440737095516150"})
        EXPECT_THROW(parseSeed(bad), std::invalid_argument) << bad;
}

TEST_F(GeneratedGameFileTest, GameSetsAreWrittenInOrderIntoANewDirectory) {
    GameSetOptions options;
    options.seed = 5;
    options.count = 3;
    options.length = {8, 10};
    options.lineEnd = LineEnd::crlf;
    std::vector<std::string> written;
    // Neither a nor a/b exists yet, so both levels have to be made. The callback collects the
    // paths in the order they are reported.
    writeGameSet(options, "a/b",
                 [&](const std::filesystem::path& path) { written.push_back(path.string()); });
    EXPECT_EQ(written, (std::vector<std::string>{"a/b/game-5-1.txt", "a/b/game-5-2.txt",
                                                 "a/b/game-5-3.txt"}));
    // Games count from 1, the vector from 0. Each file must equal the game reached by drawing its
    // predecessors, so the whole set comes from one stream and is not seeded anew for each file.
    for (int index = 1; index <= 3; ++index)
        EXPECT_EQ(readFile(written[index - 1]), generate(5, {8, 10}, index, LineEnd::crlf));
}

// A name prefix changes the names only: the same games, in the same order.
TEST_F(GeneratedGameFileTest, ANamePrefixNamesTheGamesWithoutTheSeed) {
    GameSetOptions options;
    options.seed = 5;
    options.count = 2;
    options.length = {8, 10};
    options.namePrefix = "spring cup";
    std::vector<std::string> written;
    writeGameSet(options, "out",
                 [&](const std::filesystem::path& path) { written.push_back(path.string()); });
    EXPECT_EQ(written, (std::vector<std::string>{"out/spring cup-1.txt", "out/spring cup-2.txt"}));
    for (int index = 1; index <= 2; ++index)
        EXPECT_EQ(readFile(written[index - 1]), generate(5, {8, 10}, index, LineEnd::lf));
    // An empty prefix in the options means none, and the name goes back to the seed.
    // checkNamePrefix, given an empty string directly, refuses it.
    options.namePrefix.clear();
    EXPECT_EQ(gameFileName(options, 12), "game-5-12.txt");
}

TEST_F(GeneratedGameFileTest, NamePrefixesArePlainFileNames) {
    const struct {
        // A std::string and not a char pointer, because one case holds a zero byte: built with its
        // length of 3, it keeps the b that a C string would lose.
        std::string prefix;
        const char* complaint;  // nothing for a good prefix
    } cases[] = {
        {"round", nullptr},
        {"r", nullptr},
        {"cup 2027_a.b-", nullptr},
        {"Finále", nullptr},
        {"", "must not be empty"},
        {"a/b", "holds no '/'"},
        {"/abs", "holds no '/'"},
        {"..", "must not start with '.' or '-'"},
        {".hidden", "must not start with '.' or '-'"},
        {"-rf", "must not start with '.' or '-'"},
        {std::string("a\0b", 3), "holds no control characters"},
        {"line\nbreak", "holds no control characters"},
        {"del\x7f", "holds no control characters"},
    };
    for (const auto& c : cases) {
        if (c.complaint == nullptr) {
            EXPECT_NO_THROW(checkNamePrefix(c.prefix)) << c.prefix;
            continue;
        }
        try {
            checkNamePrefix(c.prefix);
            // Records the failure without leaving the test, so the remaining prefixes are still
            // tried.
            ADD_FAILURE() << "taken: " << c.prefix;
        } catch (const std::invalid_argument& error) {
            // The type of the exception is not enough: the message must give the reason that
            // belongs to this prefix.
            EXPECT_NE(std::string(error.what()).find(c.complaint), std::string::npos)
                << c.prefix << ": " << error.what();
        }
    }
    // A bad prefix makes nothing, not even the directory.
    GameSetOptions options;
    options.namePrefix = "../escape";
    EXPECT_THROW(writeGameSet(options, "none", [](const std::filesystem::path&) {}),
                 std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(directory() / "none"));
}

TEST_F(GeneratedGameFileTest, AnUnwritableDirectoryIsReportedByName) {
    // A regular file where a parent directory is needed stops the creation whatever the user's
    // permissions, so the test also works for root.
    writeFile("plain", "x");
    GameSetOptions options;
    try {
        writeGameSet(options, "plain/sub", [](const std::filesystem::path&) {});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // Filesystem errors of the standard library are runtime errors too, so the catch alone
        // proves little. The quoted path shows that the message names the directory asked for.
        EXPECT_NE(std::string(error.what()).find("'plain/sub'"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace glimmo::gen
