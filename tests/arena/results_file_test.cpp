/*
 * Checks the CSV form of game results and the file that keeps them. formatResultLine writes a
 * result, and parseCsv with resultFromRecord reads it back, in a layout with or without a last
 * column for the kind. The file tests put results.csv in a scratch directory and open it with
 * ResultsFile, which first hands over the results already there and then appends. readResults
 * reads the whole file, while readNewResults goes on from the place held in a ResultsCursor.
 */
#include "arena/results_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "arena/arena_error.h"
#include "arena/game_result.h"
#include "record/endings.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

// The numbers follow the order of the columns, so the message is followed by 3, 9, 12, 345 and 0
// in the written line; 345 is wallMs. The kind OtherError makes the `end` column read `error`.
GameResult resultWithMessage(const std::string& game, const std::string& message) {
    return GameResult{"p", game, record::GameEnd::OtherError, message, 3, 9, 12, 345, 0};
}

// Has to stand before kLinesWithoutKind, which is built from it: variables at namespace scope in
// one file are initialised in the order they are defined.
const std::string kFailure = "Hra byla ukoncena z duvodu chyby: ";

// Lines of a file begun before the kind was kept, and the kind each is read with.
const std::vector<std::pair<std::string, record::GameEnd>> kLinesWithoutKind = {
    {"p,g1,moves,Hra byla ukoncena po vycerpani poctu tahu.,50,366,12,345,0\n",
     record::GameEnd::MovesUsedUp},
    {"p,g2,no-valid-move,,4,12,12,345,0\n", record::GameEnd::NoValidMove},
    {"p,g3,error," + kFailure + "Nelze nacist radek s popisem tahu!,1,3,12,345,0\n",
     record::GameEnd::BadMoveLine},
    {"p,g4,error,arena: the judge did not finish within 12 s,0,0,0,345,143\n",
     record::GameEnd::JudgeKilled},
    {"p,g5,error,arena: the player could not be run: its build failed (exit status 1),"
     "0,0,0,0,0\n",
     record::GameEnd::NotRunnable},
    {"p,g6,error,,0,0,0,345,1\n", record::GameEnd::OtherError},
};

// Joins the lines in the order of the table, so that kinds read from them can be compared place by
// place with kindsWithoutKind().
std::string linesWithoutKind() {
    std::string lines;
    for (const auto& [line, kind] : kLinesWithoutKind) {
        lines += line;
    }
    return lines;
}

std::vector<record::GameEnd> kindsOf(const std::vector<GameResult>& results) {
    std::vector<record::GameEnd> kinds;
    for (const GameResult& result : results) {
        kinds.push_back(result.kind);
    }
    return kinds;
}

std::vector<record::GameEnd> kindsWithoutKind() {
    std::vector<record::GameEnd> kinds;
    for (const auto& [line, kind] : kLinesWithoutKind) {
        kinds.push_back(kind);
    }
    return kinds;
}

// The messages hold what CSV has to quote: commas, quotes and line breaks, besides edge spaces and
// an empty text that must survive unchanged.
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
        // The record must take up the whole line. Had the line feed inside the quoted message
        // ended it, the length would fall short.
        EXPECT_EQ(parsed.completeLength, line.size());
        const auto read = resultFromRecord(parsed.records[0]);
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_EQ(read->message, message);
        EXPECT_EQ(read->wallMs, 345);
    }
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("plain"), "plain");
}

// A CR just before the line feed ends a line written with CR LF; in quotes it
// is the field's own, even as its last byte.
TEST(GameResultTest, CarriageReturnsInAndOutOfQuotes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a,b\r\n", {"a", "b"}},
        {"a,\"b\"\r\n", {"a", "b"}},
        {"a,\"b\r\"\n", {"a", "b\r"}},
        {"a,\"b\r\"\r\n", {"a", "b\r"}},
        {"\"a\r\",b\r\r\n", {"a\r", "b\r"}},
        {"a\r,\"b\"\n", {"a\r", "b"}},
    };
    // One CR is dropped before the line feed and no more: b\r\r\n leaves the field "b\r". A CR
    // before a comma stays too, as it does not end the line.
    for (const auto& [text, fields] : cases) {
        const CsvRecords parsed = parseCsv(text);
        ASSERT_EQ(parsed.records.size(), 1u) << text;
        EXPECT_EQ(parsed.records[0], fields) << text;
    }
}

// Each line tells its kind in its last column, the `end` column agreeing.
TEST(GameResultTest, LinesCarryTheirKind) {
    // This message has no comma, quote or line break, so it is written unquoted and can be joined
    // into the expected line as it is.
    GameResult result = resultWithMessage("g", kFailure + "Nelze nacist radek s popisem tahu!");
    result.kind = record::GameEnd::BadMoveLine;
    const std::string line = formatResultLine(result);
    EXPECT_EQ(line, "p,g,error," + result.message + ",3,9,12,345,0,bad-move-line\n");
    EXPECT_EQ(formatResultLine(result, ResultsLayout::WithoutKind),
              "p,g,error," + result.message + ",3,9,12,345,0\n");
    for (const record::GameEndNames& names : record::kGameEnds) {
        if (names.end == record::GameEnd::NoMove) {
            continue;  // the record's alone
        }
        // The message still tells of a bad move line whatever the kind, so a reader that took the
        // kind from the message instead of the last column would fail here.
        result.kind = names.end;
        const auto read = resultFromRecord(parseCsv(formatResultLine(result)).records.at(0));
        ASSERT_TRUE(read.has_value()) << names.slug;
        EXPECT_EQ(read->kind, names.end);
    }
}

TEST(GameResultTest, RecordsThatAreNoResult) {
    using Fields = std::vector<std::string>;
    // The records without a kind need exactly nine fields, so eight and ten are refused; nine are
    // one short where the kind is expected. The others have the right count but an unknown `end`,
    // a number with a letter after it, an empty player or an empty number.
    const std::vector<std::pair<ResultsLayout, Fields>> bad = {
        {ResultsLayout::WithKind, {"p", "g", "moves", "m", "1", "2", "3", "4", "0"}},
        {ResultsLayout::WithoutKind, {"p", "g", "moves", "m", "1", "2", "3", "4"}},
        {ResultsLayout::WithoutKind, {"p", "g", "moves", "m", "1", "2", "3", "4", "0", "x"}},
        {ResultsLayout::WithoutKind, {"p", "g", "finished", "m", "1", "2", "3", "4", "0"}},
        {ResultsLayout::WithoutKind, {"p", "g", "moves", "m", "1x", "2", "3", "4", "0"}},
        {ResultsLayout::WithoutKind, {"", "g", "moves", "m", "1", "2", "3", "4", "0"}},
        {ResultsLayout::WithoutKind, {"p", "g", "moves", "m", "1", "2", "3", "", "0"}},
        // A kind that is no ending, the record's own, or one the `end` denies.
        {ResultsLayout::WithKind, {"p", "g", "error", "m", "1", "2", "3", "4", "0", "hung"}},
        {ResultsLayout::WithKind, {"p", "g", "error", "m", "1", "2", "3", "4", "0", ""}},
        {ResultsLayout::WithKind, {"p", "g", "error", "m", "1", "2", "3", "4", "0", "no-move"}},
        {ResultsLayout::WithKind, {"p", "g", "moves", "m", "1", "2", "3", "4", "0", "time-limit"}},
        {ResultsLayout::WithKind,
         {"p", "g", "error", "m", "1", "2", "3", "4", "0", "moves-used-up"}},
        {ResultsLayout::WithKind,
         {"p", "g", "moves", "m", "1", "2", "3", "4", "0", "no-valid-move"}},
    };
    for (const auto& [layout, fields] : bad) {
        EXPECT_FALSE(resultFromRecord(fields, layout).has_value()) << fields.back();
    }
}

using ResultsFileTest = ScratchDirectoryTest;

// Opens the file as the arena does; `existing` gets the results it held.
struct OpenedResults {
    // Must be declared before `file`. Members are built in the order of declaration, and the
    // callback given to the constructor of `file` adds to this vector while the file is being
    // opened.
    std::vector<GameResult> existing;
    ResultsFile file;
    explicit OpenedResults(const std::string& path)
        : file(path, [this](const GameResult& result) { existing.push_back(result); }) {}
};

TEST_F(ResultsFileTest, ANewFileGetsItsHeaderAndLinesAppend) {
    {
        // The inner block destroys the file object before the file is read back and opened a
        // second time.
        OpenedResults opened("results.csv");
        EXPECT_TRUE(opened.existing.empty());
        opened.file.append(resultWithMessage("g1", "a, b"));
        opened.file.append(resultWithMessage("g2", "c"));
    }
    EXPECT_EQ(readFile("results.csv"), resultsHeader() +
                                           formatResultLine(resultWithMessage("g1", "a, b")) +
                                           formatResultLine(resultWithMessage("g2", "c")));
    OpenedResults again("results.csv");
    ASSERT_EQ(again.existing.size(), 2u);
    EXPECT_EQ(again.existing[0].message, "a, b");
}

TEST_F(ResultsFileTest, ATornLastLineIsCutOff) {
    const std::string whole = resultsHeader() + formatResultLine(resultWithMessage("g1", "x"));
    // The message holds a line feed, so some of the cuts leave a text that ends in a line feed and
    // yet is torn, because the quotes are still open.
    const std::string torn = formatResultLine(resultWithMessage("g2", "one,\ntwo"));
    // Torn at every place, inside the quotes too.
    for (std::size_t cut = 1; cut < torn.size(); ++cut) {
        writeFile("results.csv", whole + torn.substr(0, cut));
        {
            OpenedResults opened("results.csv");
            EXPECT_EQ(opened.existing.size(), 1u) << cut;
        }
        // Opening alone shortens the file, before anything is appended. Otherwise the next result
        // would be glued to the torn one.
        EXPECT_EQ(readFile("results.csv"), whole) << cut;
        EXPECT_EQ(readResults("results.csv").size(), 1u);
    }
    // A header torn by a crash at the very start.
    writeFile("results.csv", resultsHeader().substr(0, 10));
    { OpenedResults opened("results.csv"); }
    // Ten bytes of a header are no foreign file: they are replaced by a whole header, and the file
    // is as good as new.
    EXPECT_EQ(readFile("results.csv"), resultsHeader());
}

// A file begun before the kind was kept: its kinds are told by its lines'
// messages, and results appended to it, however they ended, go on without the
// column, so that the file keeps one layout.
TEST_F(ResultsFileTest, AFileWithoutKindsIsReadAndGoesOnWithoutThem) {
    const std::string before = resultsHeader(ResultsLayout::WithoutKind) + linesWithoutKind();
    writeFile("results.csv", before);
    EXPECT_EQ(kindsOf(readResults("results.csv")), kindsWithoutKind());
    GameResult added = resultWithMessage("g7", "arena: the record zaznam.txt is a FIFO");
    // The added line has no column for this kind, so it can come back below only through the
    // message, which names the record as a FIFO.
    added.kind = record::GameEnd::BadRecord;
    {
        OpenedResults opened("results.csv");
        EXPECT_EQ(kindsOf(opened.existing), kindsWithoutKind());
        opened.file.append(added);
    }
    EXPECT_EQ(readFile("results.csv"),
              before + formatResultLine(added, ResultsLayout::WithoutKind));
    const std::vector<GameResult> read = readResults("results.csv");
    // The size is asserted, not just expected, because back() on an empty vector is undefined.
    ASSERT_EQ(read.size(), kLinesWithoutKind.size() + 1);
    EXPECT_EQ(read.back().kind, record::GameEnd::BadRecord);

    // Another arena's reading, as the file grows.
    ResultsCursor cursor;
    std::vector<GameResult> grown;
    readNewResults("results.csv", cursor,
                   [&grown](const GameResult& result) { grown.push_back(result); });
    // A fresh cursor starts at the header, so this reading too learns that the kinds are missing
    // and tells them from the messages.
    EXPECT_EQ(kindsOf(grown), kindsOf(read));
}

TEST_F(ResultsFileTest, OtherFilesAreRefused) {
    writeFile("results.csv", "name,score\nx,1\n");
    EXPECT_THROW(OpenedResults("results.csv"), ArenaError);
    // The refusal leaves the file as it was. A foreign header is not taken for a torn one and
    // overwritten.
    EXPECT_EQ(readFile("results.csv"), "name,score\nx,1\n");
    // The header is right here, but the line is whole and has three fields. A torn last line is
    // forgiven; a complete bad one is not.
    writeFile("results.csv", resultsHeader() + "p,g,moves\n");
    EXPECT_THROW(readResults("results.csv"), ArenaError);
    // Lines of one layout under the header of the other.
    writeFile("results.csv", resultsHeader() + linesWithoutKind());
    EXPECT_THROW(OpenedResults("results.csv"), ArenaError);
    writeFile("results.csv", resultsHeader(ResultsLayout::WithoutKind) +
                                 formatResultLine(resultWithMessage("g1", "x")));
    EXPECT_THROW(readResults("results.csv"), ArenaError);
    // Reading needs the file to exist, whereas opening it as ResultsFile creates it.
    EXPECT_THROW(readResults("missing.csv"), ArenaError);
}

// Another arena's file read as it grows: each reading takes only the lines
// added since the last, a torn line once it is whole, every result once.
TEST_F(ResultsFileTest, NewResultsOfAGrowingFileAreReadOnce) {
    const std::string first = formatResultLine(resultWithMessage("g1", "x"));
    const std::string torn = formatResultLine(resultWithMessage("g2", "one,\ntwo"));
    const std::string third = formatResultLine(resultWithMessage("g3", "y"));
    for (std::size_t cut = 1; cut < torn.size(); ++cut) {
        // Each cut starts with a new cursor and then keeps it through four readings, which share
        // the state being tested.
        ResultsCursor cursor;
        std::vector<std::string> games;
        const auto collect = [&games](const GameResult& result) { games.push_back(result.game); };
        writeFile("results.csv", resultsHeader().substr(0, 10));
        readNewResults("results.csv", cursor, collect);
        // A torn header moves nothing, so the next reading starts again at the first byte.
        EXPECT_EQ(cursor.offset, 0u) << cut;
        // writeFile puts down the whole text again, but the bytes before the cursor's offset are
        // the same, which is what lets the offset stay valid.
        writeFile("results.csv", resultsHeader() + first + torn.substr(0, cut));
        readNewResults("results.csv", cursor, collect);
        EXPECT_EQ(games, std::vector<std::string>{"g1"}) << cut;
        // The offset stops after g1, at the start of the torn line, so that line is read from its
        // beginning once it is whole.
        EXPECT_EQ(cursor.offset, resultsHeader().size() + first.size()) << cut;
        writeFile("results.csv", resultsHeader() + first + torn + third);
        readNewResults("results.csv", cursor, collect);
        // Nothing was added since the reading before, so this one must not report any game again.
        readNewResults("results.csv", cursor, collect);
        EXPECT_EQ(games, (std::vector<std::string>{"g1", "g2", "g3"})) << cut;
        // Header, g1, g2 and g3 make 4. The message of g2 spans two lines of text, so the cursor
        // counts records, not line feeds.
        EXPECT_EQ(cursor.lines, 4u) << cut;
    }
    // A bad line after the first reading is named by its line number.
    writeFile("results.csv", resultsHeader() + first + "p,g,moves\n");
    // Stands after the header and g1, with two lines behind it, so the bad line is the third
    // although it is the first this call reads.
    ResultsCursor cursor{resultsHeader().size() + first.size(), 2};
    try {
        readNewResults("results.csv", cursor, [](const GameResult&) {});
        FAIL() << "a bad line was taken";
    } catch (const ArenaError& error) {
        // The space after the 3 keeps a longer number such as 30 from matching.
        EXPECT_NE(std::string(error.what()).find("line 3 "), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace glimmo::arena
