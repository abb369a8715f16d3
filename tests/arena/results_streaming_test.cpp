// results.csv read a record at a time: the CSV grammar of a record, records
// that straddle the reader's blocks, the pairs kept as bits, the report's
// tallies and per-game points, and which pairs a resumed arena plays.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "arena/arena_end_messages.h"
#include "arena/arena_error.h"
#include "arena/arena_plan.h"
#include "arena/arena_report.h"
#include "arena/arena_run.h"
#include "arena/csv_file_reader.h"
#include "arena/finished_pairs.h"
#include "arena/game_result.h"
#include "arena/pair_set.h"
#include "arena/results_file.h"
#include "support/scratch_directory.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {
namespace {

using Fields = std::vector<std::string>;

// parseCsvRecord returns the place just after the record's line feed, or null if the text ends
// first. For "a,b,c\nnext" that is 6 bytes in, at the n of "next", where the next record would
// begin.
TEST(CsvRecordTest, EachRecordSplitsAsCsvDoes) {
    struct Case {
        std::string text;
        Fields fields;
        std::size_t length;  // 0: the text ends before the record does
    };
    const std::vector<Case> cases = {
        {"a,b,c\nnext", {"a", "b", "c"}, 6},
        {"\n", {""}, 1},
        {"a,,\n", {"a", "", ""}, 4},
        {"a,b\r\n", {"a", "b"}, 5},
        {"a\r,b\n", {"a\r", "b"}, 5},  // only the record's last CR is dropped
        {"\"x,y\",z\n", {"x,y", "z"}, 8},
        {"\"say \"\"hi\"\"\"\n", {"say \"hi\""}, 13},
        {"\"one\ntwo\",3\n", {"one\ntwo", "3"}, 12},
        {"ab\"c,d\"e\n", {"abc,de"}, 9},  // a quote opens quoting anywhere in a field
        {"\"cr\r\"\n", {"cr\r"}, 6},      // a CR in quotes is the field's, as written
        {"\"cr\"\r\n", {"cr"}, 6},
        {"a,b", {}, 0},
        {"\"open\nstill open", {}, 0},
        {"", {}, 0},
    };
    for (const auto& [text, fields, length] : cases) {
        // Filled beforehand with more fields than some records have, since callers reuse one
        // vector: whatever it held must be gone after a record is read.
        Fields read = {"left", "over", "from", "before"};
        const char* next = parseCsvRecord(text.data(), text.data() + text.size(), read);
        if (length == 0) {
            EXPECT_EQ(next, nullptr) << text;
            // Without a whole record the contents of `read` mean nothing, so they are not
            // compared.
            continue;
        }
        ASSERT_NE(next, nullptr) << text;
        EXPECT_EQ(static_cast<std::size_t>(next - text.data()), length) << text;
        EXPECT_EQ(read, fields) << text;
    }
}

using CsvFileReaderTest = ScratchDirectoryTest;

// Every record of the file through a CsvFileReader, and where the last ended.
struct ReadBack {
    std::vector<Fields> records;
    std::size_t completeLength = 0;
    bool tornTail = false;
};
ReadBack readBack(const std::string& path) {
    // The descriptor belongs to this function, which closes it once the reader has answered its
    // last question.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An ASSERT would not compile here: it returns without a value, and this function returns a
    // ReadBack.
    EXPECT_GE(fd, 0);
    CsvFileReader reader(fd, path);
    ReadBack back;
    for (Fields fields; reader.next(fields);) {
        // A copy is stored, because the next call fills the same vector again.
        back.records.push_back(fields);
    }
    // Asked after next() has returned false, when the end of the file has been reached and it is
    // known whether a torn record is left.
    back.completeLength = reader.completeLength();
    back.tornTail = reader.tornTail();
    close(fd);
    return back;
}

TEST_F(CsvFileReaderTest, RecordsAcrossBlocksReadAsTheWholeText) {
    // Some 3 MiB of records of many lengths, quoted line feeds among them, and
    // one record longer than a block.
    std::string text;
    // The message of each seventh record is quoted and holds a comma and a line feed; the others
    // are 0 to 299 letters long, so that record ends shift against the block ends.
    for (int i = 0; text.size() < (3u << 20); ++i) {
        text += "p" + std::to_string(i % 97) + ",g" + std::to_string(i) + ",moves," +
                (i % 7 == 0 ? "\"a,\nb\"" : std::string(static_cast<std::size_t>(i % 300), 'm')) +
                "," + std::to_string(i) + "\n";
        if (i == 5000) {
            // 3u << 19 is 1.5 MiB of x, then a line feed and 99 y inside the same quotes, so this
            // record has to be gathered from more than one block.
            text += "long,\"" + std::string(3u << 19, 'x') + "\n" + std::string(99, 'y') + "\"\n";
        }
    }
    // Its line feed falls inside open quotes, so the record does not end there.
    const std::string torn = "p1,g,\"never ended\n";
    for (const std::string& tail : {std::string(), torn}) {
        writeFile("data.csv", text + tail);
        const ReadBack back = readBack("data.csv");
        // Parsed without the tail, as the records read must be the same with a torn tail or
        // without one.
        const CsvRecords whole = parseCsv(text);
        EXPECT_EQ(back.records.size(), whole.records.size());
        // Compared inside EXPECT_TRUE, so that a failure does not print the records themselves,
        // some 3 MiB of them.
        EXPECT_TRUE(back.records == whole.records);
        EXPECT_EQ(back.completeLength, text.size());
        EXPECT_EQ(back.tornTail, !tail.empty());
    }
}

// insert tells whether the pair was new. The set starts with room for 2 players and 10 games and
// has to keep what it holds when it grows.
TEST(PairSetTest, PairsAddOnceAndRoomGrows) {
    PairSet pairs(2, 10);
    EXPECT_TRUE(pairs.insert(1, 9));
    EXPECT_FALSE(pairs.insert(1, 9));
    EXPECT_TRUE(pairs.insert(7, 1000));  // beyond the room made at first
    // Games 63 and 64 lie on either side of a 64-bit boundary, where a wrong shift or word index
    // would show.
    EXPECT_TRUE(pairs.insert(0, 63));
    EXPECT_TRUE(pairs.insert(0, 64));
    // The pairs that are out are neighbours of those that are in, such as 0/65 and 7/999, so a bit
    // set in the wrong place is found. Asking for player 8, past the highest one added, gives
    // false and does not make room.
    for (const auto& [player, game, in] :
         std::vector<std::tuple<int, int, bool>>{{1, 9, true},
                                                 {7, 1000, true},
                                                 {0, 63, true},
                                                 {0, 64, true},
                                                 {0, 65, false},
                                                 {1, 8, false},
                                                 {7, 999, false},
                                                 {8, 0, false},
                                                 {6, 1000, false}}) {
        EXPECT_EQ(pairs.contains(static_cast<std::size_t>(player), static_cast<std::size_t>(game)),
                  in)
            << player << "/" << game;
    }
}

// The order of the names matters: players and games are numbered by their place in the plan, and
// the tests below count on those numbers.
ArenaPlan planOf(const std::vector<std::string>& players, const std::vector<std::string>& games,
                 Shard shard = {}) {
    ArenaPlan plan;
    for (const auto& name : players) {
        plan.players.push_back(Player{name, "./" + name});
    }
    for (const auto& name : games) {
        plan.games.push_back(Game{name, "/games/" + name + ".txt"});
    }
    plan.shard = shard;
    return plan;
}

GameResult resultOf(const std::string& player, const std::string& game, std::int32_t points,
                    record::GameEnd kind = record::GameEnd::MovesUsedUp) {
    return GameResult{player, game, kind, "", 10, points, 3, 4, 0};
}

class ArenaDirectoryTest : public ScratchDirectoryTest {
protected:
    // The directory is prepared from the plan first, and results.csv is then written directly, not
    // through ResultsFile. This lets a test put down repeated or incomplete results in whatever
    // order it needs.
    void writeArena(const std::string& directory, const ArenaPlan& plan,
                    const std::vector<GameResult>& results) {
        prepareArenaDirectory(plan, directory);
        std::string text = resultsHeader();
        for (const auto& result : results) {
            text += formatResultLine(result);
        }
        writeFile(directory + "/results.csv", text);
    }
};

using ResultsLoadingTest = ArenaDirectoryTest;

TEST_F(ResultsLoadingTest, GamePointsAreNumberedByThePlan) {
    // Neither list is sorted, so numbering by name would show: here g2 is game 0, g1 is 1 and g3
    // is 2, and zed comes before amy.
    const ArenaPlan plan = planOf({"zed", "amy"}, {"g2", "g1", "g3"});
    writeArena("one", plan, {resultOf("amy", "g3", 7), resultOf("zed", "g1", 5)});
    writeArena("two", plan, {resultOf("amy", "g2", -4), resultOf("amy", "g1", 9)});
    for (const bool keep : {false, true}) {
        const ArenaResults loaded = loadArenaResults({"one", "two"}, keep);
        EXPECT_EQ(loaded.games, (std::vector<std::string>{"g2", "g1", "g3"}));
        ASSERT_EQ(loaded.players.size(), 2u);
        EXPECT_EQ(loaded.players[0].standing.player, "zed");
        EXPECT_EQ(loaded.players[1].standing.player, "amy");
        std::vector<std::tuple<std::uint32_t, std::int32_t>> amy;
        for (const auto& points : loaded.players[1].points) {
            amy.emplace_back(points.game, points.points);
        }
        // The points stand in the order they were read, g3 from the first directory and then g2
        // and g1 from the second, each with its number in the plan.
        EXPECT_EQ(amy,
                  (std::vector<std::tuple<std::uint32_t, std::int32_t>>{{2, 7}, {0, -4}, {1, 9}}));
        EXPECT_EQ(loaded.resultCount, 4u);
        // Two players with three games each make 6 pairs; 4 have results, so zed's g2 and g3 are
        // missing.
        EXPECT_EQ(missingGames(loaded), 2u);
        // The results themselves are kept on request, while the tallies and points must be the
        // same either way. resultDirectory runs parallel to them and is empty when they are.
        EXPECT_EQ(loaded.results.size(), keep ? 4u : 0u);
        const std::vector<std::string> where = {"one", "one", "two", "two"};
        EXPECT_EQ(loaded.resultDirectory, keep ? where : std::vector<std::string>());
        const auto standings = rankPlayers(loaded.players, std::nullopt);
        ASSERT_EQ(standings.size(), 2u);
        // Amy's points 7, -4 and 9 have a mean of 4, below zed's single 5, though her median of 7
        // is above it; the median does not decide the order.
        EXPECT_EQ(standings[0].player, "zed");
        EXPECT_EQ(standings[1].minPoints, -4);
        EXPECT_DOUBLE_EQ(standings[1].medianPoints, 7);
    }
}

TEST_F(ResultsLoadingTest, AGameFoundTwiceNamesWhereItWasFirst) {
    const ArenaPlan plan = planOf({"p", "q"}, {"a", "b"});
    writeArena("x", plan, {resultOf("q", "a", 1)});
    writeArena("y", plan, {resultOf("p", "a", 1), resultOf("q", "b", 1)});
    writeArena("z", plan, {resultOf("p", "b", 1), resultOf("q", "b", 2)});
    writeArena("w", plan, {resultOf("p", "b", 1), resultOf("q", "a", 2)});
    // The second case has y between the two finds of q's game a, so the message must name the
    // directory where the game really was first, not the one read just before.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"x", "y", "z"}, "game b of player q is found twice: in y and in z"},
        {{"x", "y", "w"}, "game a of player q is found twice: in x and in w"},
        {{"z", "w"}, "game b of player p is found twice: in z and in w"},
    };
    for (const auto& [directories, message] : cases) {
        try {
            loadArenaResults(directories);
            // Reached when nothing was thrown. ADD_FAILURE notes it and lets the remaining cases
            // run.
            ADD_FAILURE() << message;
        } catch (const ArenaError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(FinishedPairsTest, OnlyTheShardsPairsAreFinished) {
    const ArenaPlan plan = planOf({"p", "q", "r"}, {"a", "b"}, Shard{1, 2});
    // Positions: a/p 0, a/q 1, a/r 2, b/p 3, b/q 4, b/r 5; shard 1 has 1, 3, 5.
    FinishedPairs finished(plan);
    finished.add(resultOf("q", "a", 1, record::GameEnd::OtherError));
    finished.add(resultOf("r", "b", 1));
    finished.add(
        resultOf("r", "b", 1, record::GameEnd::OtherError));  // played again: the later stands
    EXPECT_FALSE(finished.firstStranger().has_value());
    finished.add(resultOf("p", "a", 1));  // another shard's
    finished.add(resultOf("s", "a", 1));  // no such player
    // Two results do not belong here, and the first one added is the one kept to be named.
    EXPECT_EQ(finished.firstStranger(), std::make_pair(std::string("p"), std::string("a")));
    // Game a of q and the later result of r's game b. Had the earlier result of r stood, there
    // would be one error.
    EXPECT_EQ(finished.errors(), 2u);
    std::vector<std::size_t> done;
    for (const auto& pair : shardPairs(plan)) {
        if (finished.contains(pair)) {
            done.push_back(pair.position);
        }
    }
    // Position 3, game b of p, belongs to the shard but has no result, so it is still to be
    // played.
    EXPECT_EQ(done, (std::vector<std::size_t>{1, 5}));
}

// Of a pair played more than once the last result stands; a player's results
// from before its rerun began count for nothing.
TEST(FinishedPairsTest, TheLastResultStandsAndARerunForgetsTheEarlierOnes) {
    ArenaPlan plan = planOf({"p", "q"}, {"a", "b"});
    // Rows count the results added so far from 0, whoever played them. Row 1 is q's but comes
    // before 3 and is dropped; row 3 itself already counts.
    plan.players[1].rerunFromRow = 3;
    FinishedPairs finished(plan);
    GameResult hung = resultOf("p", "a", 0, record::GameEnd::JudgeKilled);
    // Whether an ending was the arena's error is told with the help of the message, so it has to
    // be the text the arena writes for a judge that hung.
    hung.message = judgeHungMessage(std::chrono::seconds(78));
    EXPECT_TRUE(finished.add(hung));                    // row 0
    EXPECT_FALSE(finished.add(resultOf("q", "a", 5)));  // row 1, before q's rerun
    EXPECT_TRUE(finished.add(resultOf("p", "b", 3)));   // row 2
    GameResult judged = resultOf("q", "b", 0, record::GameEnd::OtherError);
    // An error too, but in the judge's own words, which is what sets it apart from the one above.
    judged.message = std::string(texts::kFailureEndPrefix) + std::string(texts::kNoOutputFile);
    EXPECT_TRUE(finished.add(judged));    // row 3
    const auto pairs = shardPairs(plan);  // a/p, a/q, b/p, b/q
    EXPECT_TRUE(finished.contains(pairs[0]));
    EXPECT_TRUE(finished.endedInArenaError(pairs[0]));
    EXPECT_FALSE(finished.contains(pairs[1]));
    EXPECT_TRUE(finished.contains(pairs[3]));
    EXPECT_FALSE(finished.endedInArenaError(pairs[3]));  // the judge's error, with its message
    // errors() counts both kinds of error, although just one of them is the arena's.
    EXPECT_EQ(finished.errors(), 2u);
    EXPECT_TRUE(finished.add(resultOf("p", "a", 9)));  // played again
    EXPECT_FALSE(finished.endedInArenaError(pairs[0]));
    // The new result of p's game a takes its old error out of the count, and q's game b remains.
    EXPECT_EQ(finished.errors(), 1u);
}

TEST_F(ResultsLoadingTest, OfAGamePlayedAgainTheLastResultStands) {
    const ArenaPlan plan = planOf({"p", "q"}, {"a", "b"});
    // Game a of p stands here three times, with 1, 7 and 3 points, so the six lines hold results
    // of four pairs.
    writeArena("again", plan,
               {resultOf("p", "a", 1, record::GameEnd::OtherError), resultOf("q", "a", 4),
                resultOf("p", "a", 7), resultOf("p", "b", 2), resultOf("p", "a", 3),
                resultOf("q", "b", 8)});
    for (const bool keep : {false, true}) {
        const ArenaResults loaded = loadArenaResults({"again"}, keep);
        EXPECT_EQ(loaded.resultCount, 4u);
        EXPECT_EQ(missingGames(loaded), 0u);
        std::vector<std::tuple<std::uint32_t, std::int32_t>> p;
        for (const auto& points : loaded.players[0].points) {
            p.emplace_back(points.game, points.points);
        }
        // The place in the list is that of the line that stands: game b from the fourth line, then
        // game a from the fifth.
        EXPECT_EQ(p, (std::vector<std::tuple<std::uint32_t, std::int32_t>>{{1, 2}, {0, 3}}));
        const auto standings = rankPlayers(loaded.players, std::nullopt);
        ASSERT_EQ(standings.size(), 2u);
        EXPECT_EQ(standings[1].player, "p");
        EXPECT_EQ(standings[1].games, 2u);
        EXPECT_EQ(standings[1].minPoints, 2);
        // The 7 of the second try must leave no trace in the extremes, just as the error of the
        // first must leave none in the count of endings below.
        EXPECT_EQ(standings[1].maxPoints, 3);
        EXPECT_EQ(standings[1].ended(record::GameEnd::OtherError), 0u);
        if (keep) {
            ASSERT_EQ(loaded.results.size(), 4u);
            // With the replaced lines gone, the kept results are q's a, p's b, p's a and q's b, so
            // the last try of p's game a is at index 2.
            EXPECT_EQ(loaded.results[2].player + loaded.results[2].game, "pa");
            EXPECT_EQ(loaded.results[2].points, 3);
        }
    }
    // Still, a game is in one directory only.
    writeArena("shard", plan, {resultOf("p", "a", 3)});
    // The points are the same 3 as in the other directory, and it is refused all the same: repeats
    // are allowed within a directory, not between two.
    EXPECT_THROW(loadArenaResults({"again", "shard"}), ArenaError);
}

// The shards of an arena, one of them resumed with a late player before the
// other: one arena, its plan the one with the late player.
TEST_F(ResultsLoadingTest, ShardsWithAndWithoutALatePlayerAreOneArena) {
    ArenaPlan early = planOf({"p", "q"}, {"a", "b"}, Shard{0, 2});
    ArenaPlan late = planOf({"p", "q", "r"}, {"a", "b"}, Shard{1, 2});
    late.players[2].cohort = 1;
    writeArena("s0", early, {resultOf("p", "a", 1), resultOf("p", "b", 2)});
    writeArena("s1", late, {resultOf("q", "a", 3), resultOf("r", "a", 4)});
    // Loaded in both orders, so the plan with three players must be chosen whether its directory
    // comes first or second.
    for (const auto& directories : {std::vector<std::string>{"s0", "s1"}, {"s1", "s0"}}) {
        const ArenaResults loaded = loadArenaResults(directories);
        ASSERT_TRUE(loaded.plan.has_value());
        EXPECT_EQ(loaded.plan->players.size(), 3u);
        ASSERT_EQ(loaded.players.size(), 3u);
        EXPECT_EQ(loaded.players[2].standing.player, "r");
        // Three players and two games make 6 pairs, of which 4 have results. Taking the plan
        // without r would give another number.
        EXPECT_EQ(missingGames(loaded), 2u);
    }
}

using ResumeTest = ArenaDirectoryTest;

// The arena started again on its directory, with a judge that ends at once and
// prints nothing (each game it runs ends as an error).
ArenaOutcome resume(const ArenaPlan& plan, const std::string& directory) {
    ArenaOptions options;
    options.directory = directory;
    options.judge = "/bin/true";
    options.quiet = true;
    // Takes the progress output, which the tests do not look at.
    std::ostringstream progress;
    return runArena(plan, options, progress);
}

TEST_F(ResumeTest, OnlyGamesWithoutAResultArePlayed) {
    const ArenaPlan plan = planOf({"p", "q"}, {"a", "b", "c"});
    std::vector<GameResult> all;
    for (const auto& game : plan.games) {
        for (const auto& player : plan.players) {
            // Games are the outer loop, so the indices run a/p 0, a/q 1, b/p 2, b/q 3, c/p 4, c/q
            // 5.
            all.push_back(resultOf(player.name, game.name, 1));
        }
    }
    writeArena("arena", plan, all);
    const std::string before = readFile("arena/results.csv");
    EXPECT_EQ(resume(plan, "arena").finishedHere, 0u);
    // With nothing left to play, resuming must not change a byte of the file.
    EXPECT_EQ(readFile("arena/results.csv"), before);

    // Leaves p's a and b and q's c, so that a/q, b/q and c/p are to be played.
    writeArena("gaps", plan, {all[0], all[2], all[5]});
    EXPECT_EQ(resume(plan, "gaps").finishedHere, 3u);
    std::vector<std::string> played;
    for (const auto& result : readResults("gaps/results.csv")) {
        played.push_back(result.player + "/" + result.game);
    }
    // The three old results stay in front, and the new ones follow in the order of the plan, game
    // by game.
    EXPECT_EQ(played, (std::vector<std::string>{"p/a", "p/b", "q/c", "q/a", "q/b", "p/c"}));
}

TEST_F(ResumeTest, ResultsOfAnotherArenaAreRefusedAfterTheWholeFileIsChecked) {
    const ArenaPlan plan = planOf({"p"}, {"a", "b"});
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"p,x,moves,,1,1,1,1,0,moves-used-up\n",
         "results.csv of arena holds game x of player p, which is not part of this arena"},
        {"p,x,moves,,1,1,1,1,0,moves-used-up\nq,a,moves,,1,1,1,1,0,moves-used-up\n",
         "results.csv of arena holds game x of player p, which is not part of this arena"},
        {"p,x,moves,,1,1,1,1,0,moves-used-up\np,a,moves,1,1,1,1,0,moves-used-up\n",
         "arena/results.csv: line 3 is not a game result"},
    };
    for (const auto& [lines, message] : cases) {
        writeArena("arena", plan, {});
        writeFile("arena/results.csv", resultsHeader() + lines);
        try {
            resume(plan, "arena");
            ADD_FAILURE() << message;
        } catch (const ArenaError& error) {
            EXPECT_EQ(error.what(), message);
        }
        // A refused file is left as it was, with no result appended and no line removed.
        EXPECT_EQ(readFile("arena/results.csv"), resultsHeader() + lines);
    }
}

}  // namespace
}  // namespace glimmo::arena
