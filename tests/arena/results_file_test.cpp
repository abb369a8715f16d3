#include "arena/results_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/arena_error.h"
#include "arena/game_result.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

GameResult resultWithMessage(const std::string& game, const std::string& message) {
    return GameResult{"p", game, "error", message, 3, 9, 12, 345, 0};
}

TEST(GameResultTest, LinesReadBackAsWritten) {
    const std::vector<std::string> messages = {
        "Hra byla ukoncena po vycerpani poctu tahu.",
        "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.",
        "say \"hi\", twice",
        " edge spaces ",
        "line\nbreak\r\nend",
        ""};
    for (const auto& message : messages) {
        const GameResult written = resultWithMessage("g", message);
        const std::string line = formatResultLine(written);
        const CsvRecords parsed = parseCsv(line);
        ASSERT_EQ(parsed.records.size(), 1u) << line;
        EXPECT_EQ(parsed.completeLength, line.size());
        const auto read = resultFromRecord(parsed.records[0]);
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_EQ(read->message, message);
        EXPECT_EQ(read->wallMs, 345);
    }
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("plain"), "plain");
}

TEST(GameResultTest, RecordsThatAreNoResult) {
    const std::vector<std::vector<std::string>> bad = {
        {"p", "g", "moves", "m", "1", "2", "3", "4"},
        {"p", "g", "finished", "m", "1", "2", "3", "4", "0"},
        {"p", "g", "moves", "m", "1x", "2", "3", "4", "0"},
        {"", "g", "moves", "m", "1", "2", "3", "4", "0"},
        {"p", "g", "moves", "m", "1", "2", "3", "", "0"},
    };
    for (const auto& fields : bad) {
        EXPECT_FALSE(resultFromRecord(fields).has_value());
    }
}

using ResultsFileTest = ScratchDirectoryTest;

// Opens the file as the arena does; `existing` gets the results it held.
struct OpenedResults {
    std::vector<GameResult> existing;
    ResultsFile file;
    explicit OpenedResults(const std::string& path)
        : file(path, [this](const GameResult& result) { existing.push_back(result); }) {}
};

TEST_F(ResultsFileTest, ANewFileGetsItsHeaderAndLinesAppend) {
    {
        OpenedResults opened("results.csv");
        EXPECT_TRUE(opened.existing.empty());
        opened.file.append(resultWithMessage("g1", "a, b"));
        opened.file.append(resultWithMessage("g2", "c"));
    }
    EXPECT_EQ(readFile("results.csv"), std::string(kResultsHeader) +
                                           formatResultLine(resultWithMessage("g1", "a, b")) +
                                           formatResultLine(resultWithMessage("g2", "c")));
    OpenedResults again("results.csv");
    ASSERT_EQ(again.existing.size(), 2u);
    EXPECT_EQ(again.existing[0].message, "a, b");
}

TEST_F(ResultsFileTest, ATornLastLineIsCutOff) {
    const std::string whole =
        std::string(kResultsHeader) + formatResultLine(resultWithMessage("g1", "x"));
    const std::string torn = formatResultLine(resultWithMessage("g2", "one,\ntwo"));
    // Torn at every place, inside the quotes too.
    for (std::size_t cut = 1; cut < torn.size(); ++cut) {
        writeFile("results.csv", whole + torn.substr(0, cut));
        {
            OpenedResults opened("results.csv");
            EXPECT_EQ(opened.existing.size(), 1u) << cut;
        }
        EXPECT_EQ(readFile("results.csv"), whole) << cut;
        EXPECT_EQ(readResults("results.csv").size(), 1u);
    }
    // A header torn by a crash at the very start.
    writeFile("results.csv", std::string(kResultsHeader).substr(0, 10));
    { OpenedResults opened("results.csv"); }
    EXPECT_EQ(readFile("results.csv"), kResultsHeader);
}

TEST_F(ResultsFileTest, OtherFilesAreRefused) {
    writeFile("results.csv", "name,score\nx,1\n");
    EXPECT_THROW(OpenedResults("results.csv"), ArenaError);
    EXPECT_EQ(readFile("results.csv"), "name,score\nx,1\n");
    writeFile("results.csv", std::string(kResultsHeader) + "p,g,moves\n");
    EXPECT_THROW(readResults("results.csv"), ArenaError);
    EXPECT_THROW(readResults("missing.csv"), ArenaError);
}

// Another arena's file read as it grows: each reading takes only the lines
// added since the last, a torn line once it is whole, every result once.
TEST_F(ResultsFileTest, NewResultsOfAGrowingFileAreReadOnce) {
    const std::string first = formatResultLine(resultWithMessage("g1", "x"));
    const std::string torn = formatResultLine(resultWithMessage("g2", "one,\ntwo"));
    const std::string third = formatResultLine(resultWithMessage("g3", "y"));
    for (std::size_t cut = 1; cut < torn.size(); ++cut) {
        ResultsCursor cursor;
        std::vector<std::string> games;
        const auto collect = [&games](const GameResult& result) { games.push_back(result.game); };
        writeFile("results.csv", std::string(kResultsHeader).substr(0, 10));
        readNewResults("results.csv", cursor, collect);
        EXPECT_EQ(cursor.offset, 0u) << cut;
        writeFile("results.csv", kResultsHeader + first + torn.substr(0, cut));
        readNewResults("results.csv", cursor, collect);
        EXPECT_EQ(games, std::vector<std::string>{"g1"}) << cut;
        EXPECT_EQ(cursor.offset, std::string(kResultsHeader).size() + first.size()) << cut;
        writeFile("results.csv", kResultsHeader + first + torn + third);
        readNewResults("results.csv", cursor, collect);
        readNewResults("results.csv", cursor, collect);
        EXPECT_EQ(games, (std::vector<std::string>{"g1", "g2", "g3"})) << cut;
        EXPECT_EQ(cursor.lines, 4u) << cut;
    }
    // A bad line after the first reading is named by its line number.
    writeFile("results.csv", kResultsHeader + first + "p,g,moves\n");
    ResultsCursor cursor{std::string(kResultsHeader).size() + first.size(), 2};
    try {
        readNewResults("results.csv", cursor, [](const GameResult&) {});
        FAIL() << "a bad line was taken";
    } catch (const ArenaError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3 "), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace glimmo::arena
