/*
 * Checks how the text left by a judge becomes a game's result. parseJudgeSummary takes the closing
 * summary from the end of the output, classifyError turns an error message into a kind of ending,
 * endedInArenaError decides from kind and message together whether a game is played again, and
 * longestRunMs combines the record with the end message. The player's output can share the stream
 * with the judge's, so many cases check that such text neither hides nor replaces the real
 * summary.
 */
#include "arena/judge_summary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "arena/arena_end_messages.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {
namespace {

using record::GameEnd;

const std::string kUsedUp = "Hra byla ukoncena po vycerpani poctu tahu.";
const std::string kNoMove = "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.";
const std::string kError = "Hra byla ukoncena z duvodu chyby: ";

// Builds the three lines a summary consists of. The last line end matters: a summary without it
// counts as cut short.
std::string summary(const std::string& message, int moves, int points) {
    return message + "\nPocet uspesne odehranych tahu: " + std::to_string(moves) +
           "\nPocet ziskanych bodu: " + std::to_string(points) + "\n";
}

TEST(JudgeSummaryTest, ClosingSummaries) {
    struct Case {
        std::string output;
        // When this is empty the remaining fields are not compared, since there is nothing parsed
        // to hold them against.
        std::optional<GameEnd> kind;  // none when no summary is found
        std::string message;
        int moves;
        int points;
    };
    const std::string noOutput =
        kError + "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!";
    // Where several end messages stand on one line, the last one to start wins. An error prefix
    // followed by the used-up message gives MovesUsedUp, and the used-up message followed by an
    // error gives MissingOutput; the message returned begins at that last start, without the text
    // before it. The cut at 60 characters keeps the 42 of the message and its line end, then stops
    // 17 characters into the line of the moves, so no count is left to read.
    const std::vector<Case> cases = {
        {summary(kUsedUp, 50, 366), GameEnd::MovesUsedUp, kUsedUp, 50, 366},
        {summary(kNoMove, 0, 0), GameEnd::NoValidMove, kNoMove, 0, 0},
        {summary(noOutput, 2, 6), GameEnd::MissingOutput, noOutput, 2, 6},
        // The player's own output comes first, even on the summary's first line.
        {"thinking...\n" + summary(kUsedUp, 1, 3), GameEnd::MovesUsedUp, kUsedUp, 1, 3},
        {"no line end" + summary(kNoMove, 4, 12), GameEnd::NoValidMove, kNoMove, 4, 12},
        {"Hra byla ukoncena?" + summary(kUsedUp, 1, 3), GameEnd::MovesUsedUp, kUsedUp, 1, 3},
        // A player's bytes that start an end message of their own on the line
        // cannot take the judge's message over.
        {kError + summary(kUsedUp, 7, 21), GameEnd::MovesUsedUp, kUsedUp, 7, 21},
        {kUsedUp + summary(noOutput, 2, 6), GameEnd::MissingOutput, noOutput, 2, 6},
        {kError + "x " + kError + summary(kNoMove, 3, 9), GameEnd::NoValidMove, kNoMove, 3, 9},
        // No summary: cut short, not at the end, or not the judge's.
        {summary(kUsedUp, 1, 3).substr(0, 60), std::nullopt, "", 0, 0},
        {summary(kUsedUp, 1, 3) + "more\n", std::nullopt, "", 0, 0},
        {summary("Game over.", 1, 3), std::nullopt, "", 0, 0},
        {summary(kUsedUp, 1, 3).substr(0, summary(kUsedUp, 1, 3).size() - 1), std::nullopt, "", 0,
         0},
        {"", std::nullopt, "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseJudgeSummary(c.output);
        if (!c.kind) {
            EXPECT_FALSE(parsed.has_value()) << c.output;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.output;
        EXPECT_EQ(parsed->kind, *c.kind);
        EXPECT_EQ(parsed->message, c.message);
        EXPECT_EQ(parsed->moves, c.moves);
        EXPECT_EQ(parsed->points, c.points);
    }
}

// The messages carry varying parts, such as 5013ms or the coordinate '9', so the kind has to come
// from their fixed wording. Several wordings share BadMoveLine, and a judge error without a kind
// of its own falls to OtherError.
TEST(JudgeSummaryTest, ErrorKindsFromTheEndMessage) {
    const std::vector<std::pair<std::string, record::GameEnd>> cases = {
        {"Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: 5013ms!", GameEnd::TimeLimit},
        {"Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!", GameEnd::MissingOutput},
        {"Nelze nacist radek s popisem tahu!", GameEnd::BadMoveLine},
        {"Radek s popisem tahu neobsahuje 4 kladna cisla!", GameEnd::BadMoveLine},
        {"Radek s popisem tahu obsahuje vice nez 4 cisla!", GameEnd::BadMoveLine},
        {"Popis tahu obsahuje neplatnou souradnici radku '9'!", GameEnd::BadMoveLine},
        {"Popis tahu obsahuje neplatnou souradnici sloupce '-1'!", GameEnd::BadMoveLine},
        {"Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!", GameEnd::ScoredNothing},
        {"Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!", GameEnd::EndlessCascade},
        {"Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!",
         GameEnd::OtherError},
        {"Nelze otevrit soubor zaznam.txt pro zapis!", GameEnd::OtherError},
    };
    for (const auto& [message, kind] : cases) {
        EXPECT_EQ(classifyError(kError + message), kind) << message;
    }
    // An empty message, as when no summary came, still needs a kind.
    EXPECT_EQ(classifyError(""), GameEnd::OtherError);
}

TEST(JudgeSummaryTest, TheArenasOwnErrorKinds) {
    using namespace std::chrono_literals;
    // A bound of whole seconds is told in seconds, and any other in milliseconds, so that 1500 ms
    // is not rounded.
    EXPECT_EQ(judgeHungMessage(12s), "arena: the judge did not finish within 12 s");
    EXPECT_EQ(judgeHungMessage(1500ms), "arena: the judge did not finish within 1500 ms");
    // The arena's wording counts only when it is the message itself. Behind the judge's error
    // prefix the same words give OtherError, so text inside a judge's error cannot pass for the
    // arena's own verdict.
    const std::vector<std::pair<std::string, record::GameEnd>> cases = {
        {judgeHungMessage(6060s), GameEnd::JudgeKilled},
        {badRecordMessage("zaznam.txt is a symbolic link"), GameEnd::BadRecord},
        {auditRejectedMessage("zaznam.txt:3: expected 'a', found 'b'"), GameEnd::AuditRejected},
        // The judge's messages are never taken for the arena's.
        {kError + "arena: the judge did not finish within 1 s", GameEnd::OtherError},
    };
    for (const auto& [message, kind] : cases) {
        EXPECT_EQ(classifyError(message), kind) << message;
    }
}

// The games that --retry-errors plays again: those the arena ended itself,
// and a judge that gave no summary at all; never an ending of the player's.
TEST(JudgeSummaryTest, TheArenasOwnErrorsArePlayedAgain) {
    using namespace std::chrono_literals;
    // Neither kind nor message is enough alone. OtherError is played again with an empty message
    // but not with one from the judge, and an empty message under NoValidMove does not bring a
    // replay. Replaying an ending the player caused would give that player a second chance at the
    // game.
    const std::vector<std::tuple<GameEnd, std::string, bool>> cases = {
        {GameEnd::JudgeKilled, judgeHungMessage(78s), true},
        {GameEnd::BadRecord, badRecordMessage("zaznam.txt is a FIFO"), true},
        {GameEnd::AuditRejected, auditRejectedMessage("zaznam.txt:3: expected 'a', found 'b'"),
         true},
        {GameEnd::NotRunnable, notRunnableMessage("its command was not found (exit status 127)"),
         true},
        {GameEnd::OtherError, "", true},  // the judge lost: no summary came
        {GameEnd::MissingOutput, kError + std::string(texts::kNoOutputFile), false},
        {GameEnd::ScoredNothing, kError + std::string(texts::kScoredNothing), false},
        {GameEnd::TimeLimit,
         kError + "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: 5013ms!", false},
        {GameEnd::OtherError, kError + "arena: the judge did not finish within 1 s", false},
        {GameEnd::MovesUsedUp, kUsedUp, false},
        {GameEnd::NoValidMove, "", false},
    };
    for (const auto& [kind, message, again] : cases) {
        GameResult result;
        result.kind = kind;
        result.message = message;
        EXPECT_EQ(endedInArenaError(result), again) << record::namesOf(kind).slug << " " << message;
    }
}

TEST(JudgeSummaryTest, TheLongestRunOfTheRecordOrOfARunOverTheLimit) {
    // The longest run stands between two shorter ones, so taking the first or the last would fail,
    // and the line with x in place of digits must be passed over without spoiling the others. The
    // lines end in a carriage return and a line feed, while a later case has the line feed alone.
    const std::string record =
        "Pocet tahu do konce hry: 2\r\nPocitacova inteligence dobehla za 12ms\r\n"
        "Pocitacova inteligence dobehla za 4031ms\r\nPocitacova inteligence dobehla za 7ms\r\n"
        "Pocitacova inteligence dobehla za xms\r\n";
    const std::string overTime =
        kError + "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: 5013ms!";
    struct Case {
        std::string record;
        std::string endMessage;
        std::int64_t longest;
    };
    // The result is the greater of the record's longest run and the time in the end message: 4031
    // and 5013 give 5013, while 6000 and 5013 give 6000. An over-time message without digits adds
    // nothing, and with no time in either place the result is 0.
    const std::vector<Case> cases = {
        {record, kUsedUp, 4031},
        {"", kUsedUp, 0},
        {"", "", 0},
        // A run over the limit is not in the record: only its end message tells it.
        {"", overTime, 5013},
        {record, overTime, 5013},
        {"Pocitacova inteligence dobehla za 6000ms\n", overTime, 6000},
        {"", kError + "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ms!", 0},
        {"", kError + "Nelze nacist radek s popisem tahu!", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(longestRunMs(c.record, c.endMessage), c.longest) << c.record << c.endMessage;
    }
}

}  // namespace
}  // namespace glimmo::arena
