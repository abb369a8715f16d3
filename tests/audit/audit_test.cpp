// The audit's verdicts: one line for a clean record of each ending (the endless
// cascade, which takes a million waves to confirm, is left to the end-to-end
// test), with and without the judge's summary; the first difference named by file and line;
// status 2 for a file that cannot be read or a game that is not valid.

#include "audit/audit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/record_test_support.h"
#include "record/scripted_game.h"
#include "support/scratch_directory.h"

namespace glimmo::audit {
namespace {

using Status = AuditVerdict::Status;
using test_support::kE2eGames;
using test_support::moveOf;
using test_support::ScriptedTurn;
using Stop = ScriptedTurn::Stop;

// One game to play and the verdict expected for it. `name` also becomes part of the test's name,
// where GoogleTest accepts only letters, digits and underscores and wants no duplicates.
struct EndingCase {
    std::string name;
    std::string game;
    std::int32_t moveCount;
    // An empty script does not mean an empty game: moves_used_up has none and still plays its 5
    // turns, for 15 points.
    std::vector<ScriptedTurn> script;
    // The text expected when the summary is given too; withoutSummary() derives the other one from
    // it.
    std::string verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndingCase. A failure then shows the case's name instead of a dump of the struct's bytes.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

std::vector<EndingCase> endingCases() {
    const std::string worked = kE2eGames + "worked_example.txt";
    const std::string alternating = kE2eGames + "alternating.txt";
    // The two cases without a valid move also fix which ending wins: with a move count of 0 both
    // endings apply, and the verdict is "no valid move left". A turn over the time limit is
    // counted but brings no points (2 turns, 3 points), while a turn without a readable move is
    // not told apart by its message: no_answer and bad_coordinate expect the same verdict.
    return {
        {"moves_used_up",
         alternating,
         5,
         {},
         "zaznam.txt: 5 turns, 15 points, ended: moves used up"},
        {"one_turn",
         worked,
         1,
         {{.move = moveOf(3, 8, 4, 8)}},
         "zaznam.txt: 1 turn, 6 points, ended: moves used up"},
        {"no_valid_move",
         kE2eGames + "last_exchange.txt",
         3,
         {},
         "zaznam.txt: 1 turn, 3 points, ended: no valid move left"},
        {"no_valid_move_at_start",
         kE2eGames + "no_valid_move.txt",
         3,
         {},
         "zaznam.txt: 0 turns, 0 points, ended: no valid move left"},
        {"move_count_zero",
         alternating,
         0,
         {},
         "zaznam.txt: 0 turns, 0 points, ended: moves used up"},
        {"move_count_zero_without_valid_move",
         kE2eGames + "no_valid_move.txt",
         0,
         {},
         "zaznam.txt: 0 turns, 0 points, ended: no valid move left"},
        {"time_limit",
         alternating,
         3,
         {{}, {.runTimeMs = 5001, .stop = Stop::TimeLimit}},
         "zaznam.txt: 2 turns, 3 points, ended: player over the time limit"},
        {"no_answer",
         alternating,
         3,
         {{.stop = Stop::NoMove}},
         "zaznam.txt: 1 turn, 0 points, ended: no move read from vystup.txt"},
        {"bad_coordinate",
         alternating,
         3,
         {{.stop = Stop::NoMove,
           .noMoveMessage = "Popis tahu obsahuje neplatnou souradnici sloupce '-1'!"}},
         "zaznam.txt: 1 turn, 0 points, ended: no move read from vystup.txt"},
        {"scored_nothing",
         worked,
         3,
         {{.move = moveOf(3, 8, 4, 8)}, {.move = moveOf(1, 1, 1, 1)}},
         "zaznam.txt: 2 turns, 6 points, ended: move scored nothing"},
    };
}

// Without the summary, a record that stops after its board may also be a
// judge that was stopped: the verdict says so.
std::string withoutSummary(std::string verdict) {
    // Must match the wording used in endingCases(): if the two drift apart, nothing is replaced
    // and the time_limit case fails.
    const std::string settled = "player over the time limit";
    // Other verdicts come back unchanged, as their endings can be told from the record alone. The
    // time_limit case turns from "ended: player over the time limit" into "ended: cut short: the
    // time limit or a stopped judge", with its turns and points kept.
    if (const auto at = verdict.find(settled); at != std::string::npos) {
        verdict.replace(at, settled.size(), "cut short: the time limit or a stopped judge");
    }
    return verdict;
}

// The fixture base already brings in testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second copy of it.
class AuditEnding : public ScratchDirectoryTest,
                    public ::testing::WithParamInterface<EndingCase> {};

TEST_P(AuditEnding, CleanWithAndWithoutSummary) {
    const EndingCase& c = GetParam();
    // Leaves the record as zaznam.txt in the scratch directory, where the audits below look for
    // it.
    const test_support::ScriptedEnd end =
        test_support::playScriptedGame(c.game, c.moveCount, c.script);
    writeFile("vysledek.txt", end.summary());
    // The summary already lies in the directory here, yet the ambiguous wording is still expected:
    // a summary counts only when it is passed.
    const AuditVerdict plain = auditFiles(c.game, "zaznam.txt", std::nullopt);
    EXPECT_EQ(plain.status, Status::Clean) << plain.text;
    EXPECT_EQ(plain.text, withoutSummary(c.verdict));
    const AuditVerdict withSummary = auditFiles(c.game, "zaznam.txt", "vysledek.txt");
    EXPECT_EQ(withSummary.status, Status::Clean) << withSummary.text;
    EXPECT_EQ(withSummary.text, c.verdict);
    // The player shares the judge's standard output: what it wrote comes first.
    // Where it does not end its last line, the judge's end message follows on
    // that line, however long the line, and whatever start of an end message
    // the player wrote before.
    for (const std::string& before :
         {std::string("hrac pise\n\nPocet ziskanych bodu: 7\n"), std::string("bez konce radku"),
          std::string(100000, 'x'),
          "Hra byla ukoncena po vycerpani poctu tahu." + std::string(3000, ' '),
          std::string("Hra byla ukoncena z duvodu chyby: ")}) {
        writeFile("vysledek.txt", before + end.summary());
        const AuditVerdict shared = auditFiles(c.game, "zaznam.txt", "vysledek.txt");
        // The prefix is cut to 60 characters because one of them is 100000 long and would flood
        // the failure message.
        EXPECT_EQ(shared.status, Status::Clean) << before.substr(0, 60) << ": " << shared.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Audit, AuditEnding, ::testing::ValuesIn(endingCases()),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                             // Gives names such as
                             // Audit/AuditEnding.CleanWithAndWithoutSummary/time_limit in place of
                             // bare indices.
                             return info.param.name;
                         });

class AuditTest : public ScratchDirectoryTest {
protected:
    // A game of three moves, the second of which fails to be read.
    void SetUp() override {
        // The base class goes first, so that the record is written into the scratch directory.
        ScratchDirectoryTest::SetUp();
        // The first turn scores 3 and the second ends the game, so the third is never reached. The
        // true summary therefore says 1 move and 3 points, the figures that the cases of
        // SummaryDifferences vary.
        end_ = test_support::playScriptedGame(game_, 3, {{}, {.stop = Stop::NoMove}});
    }

    // The record stays as SetUp() left it, so a difference found here stems from the summary
    // alone.
    AuditVerdict auditSummary(const std::string& summary) {
        writeFile("vysledek.txt", summary);
        return auditFiles(game_, "zaznam.txt", "vysledek.txt");
    }

    const std::string game_ = kE2eGames + "alternating.txt";
    test_support::ScriptedEnd end_;
};

TEST_F(AuditTest, SummaryDifferences) {
    const std::string failure = "Hra byla ukoncena z duvodu chyby: ";
    // One of the messages that fit this ending. The record does not show which of them the judge
    // printed, hence the placeholder in the expected text below.
    const std::string noAnswer = "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!";
    // Stops just after the opening quote: each case appends the line found and the closing quote.
    const std::string expectedMessage =
        "expected 'Hra byla ukoncena z duvodu chyby: <a message about vystup.txt or its move "
        "line>', found '";
    struct Case {
        std::string summary;
        std::string verdict;
    };
    const std::vector<Case> cases = {
        {"Hra byla ukoncena po vycerpani poctu tahu.\nPocet uspesne odehranych tahu: "
         "1\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:1: " + expectedMessage + "Hra byla ukoncena po vycerpani poctu tahu.'"},
        {failure + "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!\nPocet uspesne "
                   "odehranych tahu: 1\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:1: " + expectedMessage + failure +
             "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!'"},
        {failure + noAnswer + "\nPocet uspesne odehranych tahu: 2\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:2: expected 'Pocet uspesne odehranych tahu: 1', found 'Pocet uspesne "
         "odehranych tahu: 2'"},
        {failure + noAnswer + "\nPocet uspesne odehranych tahu: 1\nPocet ziskanych bodu: 6\n",
         "vysledek.txt:3: expected 'Pocet ziskanych bodu: 3', found 'Pocet ziskanych bodu: 6'"},
        {failure + noAnswer + "\nPocet uspesne odehranych tahu: 1\nPocet ziskanych bodu: 3",
         "vysledek.txt:3: expected 'Pocet ziskanych bodu: 3\\n', found 'Pocet ziskanych bodu: 3'"},
        {failure + noAnswer + "\r\nPocet uspesne odehranych tahu: 1\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:1: " + expectedMessage + failure + noAnswer + "\\r'"},
        {failure + noAnswer + "\nPocet uspesne odehranych tahu: 1\n",
         "vysledek.txt: expected the judge's closing summary of three lines, found 2 lines"},
        {"", "vysledek.txt: expected the judge's closing summary of three lines, found 0 lines"},
        {failure + noAnswer + "\nPocet uspesne odehranych tahu: 1\nPocet ziskanych bodu: 3\n\n",
         "vysledek.txt:2: " + expectedMessage + "Pocet uspesne odehranych tahu: 1'"},
        // The player's output before the message does not make a wrong one right,
        // nor stand for a missing one; of a long line the end is shown.
        {"hrac pise " + failure +
             "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!\nPocet "
             "uspesne odehranych tahu: 1\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:1: " + expectedMessage + failure +
             "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!'"},
        {std::string(5000, 'x') + "\nPocet uspesne odehranych tahu: 1\nPocet ziskanych bodu: 3\n",
         "vysledek.txt:1: " + expectedMessage + "..." + std::string(100, 'x') + "'"},
    };
    // Guards the cases below: if the unaltered summary were not clean, their differences would
    // prove nothing about the alterations.
    ASSERT_EQ(auditSummary(end_.summary()).status, Status::Clean);
    for (const Case& c : cases) {
        const AuditVerdict verdict = auditSummary(c.summary);
        EXPECT_EQ(verdict.status, Status::Differs);
        EXPECT_EQ(verdict.text, c.verdict);
    }
}

TEST_F(AuditTest, RecordDifferenceNamedByTheRecordsName) {
    std::string record = readFile("zaznam.txt");
    record[record.find("\r\n") - 1] = '4';
    // The new name has a space, and the intact zaznam.txt stays beside it, so the verdict must
    // take its name from the argument.
    writeFile("stary zaznam.txt", record);
    const AuditVerdict verdict = auditFiles(game_, "stary zaznam.txt", std::nullopt);
    EXPECT_EQ(verdict.status, Status::Differs);
    EXPECT_EQ(verdict.text,
              "stary zaznam.txt:13: expected 'Pocet tahu do konce hry: 3', found 'Pocet tahu do "
              "konce hry: 2'");
}

TEST_F(AuditTest, FilesThatCannotBeUsed) {
    writeFile("plocha.txt", "12341234\n");
    // A directory exists but cannot be read as a file, and gets a message of its own.
    std::filesystem::create_directory("adresar");
    struct Case {
        std::string game;
        std::string record;
        std::optional<std::string> summary;
        std::string text;
    };
    // Each row spoils one argument and leaves the others usable. An unusable record or summary
    // gives "cannot read", whereas a bad game file gives the judge's own message with its English
    // gloss, after the file's name.
    const std::vector<Case> cases = {
        {game_, "nic.txt", std::nullopt,
         "cannot read nic.txt: it does not exist or is not readable"},
        {game_, "adresar", std::nullopt, "cannot read adresar: it is a directory"},
        {game_, "zaznam.txt", "nic.txt",
         "cannot read nic.txt: it does not exist or is not readable"},
        {"nic.txt", "zaznam.txt", std::nullopt,
         "nic.txt: Nelze nacist soubor 'nic.txt' s herni plochou! (English: Cannot read the board "
         "file 'nic.txt'!)"},
        {"plocha.txt", "zaznam.txt", std::nullopt,
         "plocha.txt: Chybejici radek cislo 2 pri nacitani hraci plochy! (English: Line number 2 "
         "is missing from the board!)"},
    };
    for (const Case& c : cases) {
        const AuditVerdict verdict = auditFiles(c.game, c.record, c.summary);
        EXPECT_EQ(verdict.status, Status::Unreadable);
        EXPECT_EQ(verdict.text, c.text);
    }
}

}  // namespace
}  // namespace glimmo::audit
