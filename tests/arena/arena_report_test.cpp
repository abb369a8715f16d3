/*
 * Ranks made-up game results and checks the standings, the csv and the table made from them. The
 * helper game builds one result from a player, points and an end; rankPlayers gathers the results
 * by player, and writeReport prints the standings in either format. The second test repeats this
 * with two thousand results to measure the table's width.
 */
#include "arena/arena_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "arena/arena_end_messages.h"

namespace glimmo::arena {
namespace {

using record::GameEnd;

// The game's name comes from its points, so 10 gives g10. Each result has 10 moves and a longest
// run of 5 ms, which the csv rows below show as 10.00 and 5.
GameResult game(const std::string& player, std::int32_t points,
                record::GameEnd kind = record::GameEnd::MovesUsedUp,
                const std::string& message = "") {
    std::string game = "g";
    game += std::to_string(points);
    return GameResult{player, game, kind, message, 10, points, 5, 9, 0};
}

TEST(ArenaReportTest, PlayersRankedByMeanPointsWithTheirFigures) {
    const std::string error = "Hra byla ukoncena z duvodu chyby: ";
    const std::vector<GameResult> results = {
        game("b", 10),
        game("b", 30),
        game("b", 20),
        game("b", 0, GameEnd::NoValidMove),
        game("a", 50),
        game("a", 7, GameEnd::BadMoveLine, error + "Nelze nacist radek s popisem tahu!"),
        game("c", 3, GameEnd::EndlessCascade,
             error + "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!"),
        // The arena's own error kinds.
        game("d", 0, GameEnd::JudgeKilled, judgeHungMessage(std::chrono::seconds(78))),
        game("d", 1, GameEnd::BadRecord, badRecordMessage("zaznam.txt is a symbolic link")),
        game("d", 2, GameEnd::AuditRejected,
             auditRejectedMessage("zaznam.txt:2: expected 'a', found 'b'")),
        game("d", 3, GameEnd::AuditRejected,
             auditRejectedMessage("zaznam.txt:5: expected 'c', found 'd'")),
    };
    const auto standings = rankPlayers(results, std::nullopt);
    ASSERT_EQ(standings.size(), 4u);
    EXPECT_EQ(standings[0].player, "a");
    EXPECT_EQ(standings[0].rank, 1);
    // The game that ended in an error keeps its 7 points: (50 + 7) / 2 = 28.5, enough to put a
    // before b.
    EXPECT_DOUBLE_EQ(standings[0].meanPoints, 28.5);
    EXPECT_DOUBLE_EQ(standings[0].medianPoints, 28.5);
    EXPECT_EQ(standings[0].ended(record::GameEnd::BadMoveLine), 1u);
    EXPECT_EQ(standings[1].player, "b");
    // The game without a valid move counts with 0 points: 60 / 4 = 15.
    EXPECT_DOUBLE_EQ(standings[1].meanPoints, 15);
    EXPECT_DOUBLE_EQ(standings[1].medianPoints, 15);  // of 0 10 20 30
    EXPECT_EQ(standings[1].minPoints, 0);
    EXPECT_EQ(standings[1].maxPoints, 30);
    EXPECT_EQ(standings[1].ended(record::GameEnd::MovesUsedUp), 3u);
    EXPECT_EQ(standings[1].ended(record::GameEnd::NoValidMove), 1u);
    EXPECT_EQ(standings[2].ended(record::GameEnd::EndlessCascade), 1u);
    EXPECT_EQ(standings[3].ended(record::GameEnd::JudgeKilled), 1u);
    EXPECT_EQ(standings[3].ended(record::GameEnd::BadRecord), 1u);
    EXPECT_EQ(standings[3].ended(record::GameEnd::AuditRejected), 2u);
    EXPECT_EQ(standings[3].ended(record::GameEnd::OtherError), 0u);
    EXPECT_TRUE(anyAuditFailed(standings));
    // The bad move line of a is the player's error and does not count as a failed audit.
    EXPECT_FALSE(anyAuditFailed({standings[0], standings[1]}));

    std::ostringstream csv;
    writeReport(standings, ReportFormat::Csv, csv);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')),
              "rank,player,games,mean_points,median_points,min_points,max_points,mean_moves,"
              "moves_used_up,no_valid_move,time_limit,missing_output,bad_move_line,"
              "scored_nothing,endless_cascade,other_errors,max_run_ms,judge_killed,bad_record,"
              "audit_rejected,not_runnable");
    // The line feeds at both ends tie the match to a whole row. max_run_ms, 5 here, stands between
    // other_errors and judge_killed, so it splits the counts of ends into eight and four.
    EXPECT_NE(csv.str().find("\n2,b,4,15.00,15,0,30,10.00,3,1,0,0,0,0,0,0,5,0,0,0,0\n"),
              std::string::npos)
        << csv.str();
    EXPECT_NE(csv.str().find("\n4,d,4,1.50,1.5,0,3,10.00,0,0,0,0,0,0,0,0,5,1,1,2,0\n"),
              std::string::npos)
        << csv.str();

    std::ostringstream table;
    // The second argument brings a count per player from outside the results, here 1 for c.
    writeReport(rankPlayers(results, std::map<std::string, std::size_t>{{"c", 1}}),
                ReportFormat::Table, table);
    EXPECT_NE(table.str().find("audit-failed"), std::string::npos) << table.str();
    // The table folds the error kinds into one column: their total and the
    // commonest kind; csv above keeps each kind's column.
    EXPECT_NE(table.str().find(" errors "), std::string::npos) << table.str();
    EXPECT_EQ(table.str().find("hung"), std::string::npos) << table.str();
    // Player d has four errors: one hung judge, one bad record and two rejections, so the
    // rejections are named.
    EXPECT_NE(table.str().find(" 4 (rejected 2) "), std::string::npos) << table.str();
    EXPECT_NE(table.str().find(" 1 (bad-line 1) "), std::string::npos) << table.str();
    // This game ended without an error, so the 1 in the map alone must make the answer true.
    EXPECT_TRUE(
        anyAuditFailed(rankPlayers({game("a", 5)}, std::map<std::string, std::size_t>{{"a", 1}})));
}

// A name of 16 characters with a thousand games, many of them errors, and a
// long run time still fits a terminal of 100 columns.
TEST(ArenaReportTest, TableOfSixteenCharacterNamesFitsOneHundredColumns) {
    const std::string badLine =
        "Hra byla ukoncena z duvodu chyby: Nelze nacist radek s popisem tahu!";
    std::vector<GameResult> results;
    for (int i = 0; i < 1000; ++i) {
        GameResult result = game("sixteen_chars_ab", 1000 + i);
        result.maxRunMs = 4999;
        results.push_back(result);
        // The first 12 games of the second player are errors; the other 988 end without a valid
        // move, which is not counted as one.
        results.push_back(i < 12 ? game("sixteen_chars_cd", 0, GameEnd::BadMoveLine, badLine)
                                 : game("sixteen_chars_cd", 5, GameEnd::NoValidMove));
    }
    std::ostringstream table;
    writeReport(rankPlayers(results, std::nullopt), ReportFormat::Table, table);
    std::istringstream lines(table.str());
    std::string line;
    while (std::getline(lines, line)) {
        // getline drops the LF, so the size is the number of characters the line takes up.
        EXPECT_LE(line.size(), 100u) << line;
    }
    EXPECT_NE(table.str().find(" 12 (bad-line 12) "), std::string::npos) << table.str();
}

}  // namespace
}  // namespace glimmo::arena
