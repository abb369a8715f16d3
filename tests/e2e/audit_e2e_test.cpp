// The built glimmo audit on records that the built glimmo_judge writes for real
// player programs: every ending and every kind of failing turn audits clean,
// with and without the judge's summary; a changed record, a bad game and a bad
// option are reported with their exit statuses.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/judge_process.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// Each parameterised case lets the judge play a game in a scratch directory and then hands the
// record it left, zaznam.txt, to the auditor. The judge's standard output is kept as vysledek.txt,
// so one run also supplies the summary file and the points that the expected verdict quotes. The
// judge has to run first, since the audit needs its record. A second test edits those files, or
// names unusable ones, and compares the auditor's output with fixed text.
const std::string kPlayers = std::string(GLIMMO_E2E_DIR) + "/players";
const std::string kGames = std::string(GLIMMO_E2E_DIR) + "/games";
const std::string kExamples = std::string(GLIMMO_E2E_DIR) + "/../../examples";

// Shares its working directory with runAudit, so the record written here is found there by its
// bare name.
JudgeRun runJudge(const ScratchDirectory& scratch, const std::vector<std::string>& arguments) {
    return runProgram(GLIMMO_EMULATOR, GLIMMO_JUDGE_PATH, arguments, scratch.game().string(),
                      scratch.root().string());
}

// Puts the subcommand in front, so callers pass only what follows "glimmo audit".
JudgeRun runAudit(const ScratchDirectory& scratch, const std::vector<std::string>& arguments) {
    std::vector<std::string> withCommand = {"audit"};
    withCommand.insert(withCommand.end(), arguments.begin(), arguments.end());
    return runProgram(GLIMMO_EMULATOR, GLIMMO_PATH, withCommand, scratch.game().string(),
                      scratch.root().string());
}

// The table fills these by position, so the order of the members matters. A failing turn counts in
// turns: zero_point_move scores with its first move, fails with its second and expects 2.
struct AuditCase {
    std::string name;
    std::string game;  // copied in as hra.txt
    std::string moves;
    std::string player;  // {players} and {examples} stand for those directories, quoted
    std::string ending;  // as the verdict names it
    int turns;           // in the record
};

// GoogleTest picks this up for failure messages, which then show the case's name.
void PrintTo(const AuditCase& c, std::ostream* out) { *out << c.name; }

// The answers are pasted into a shell command as they stand, so one that holds spaces needs its
// own single quotes, as '3 8 4 8'.
std::string list(const std::string& answers) { return "sh {players}/list.sh " + answers; }

// The time_limit case answers both turns but sleeps 5.2 seconds in the second, just past the limit
// of 5, and so expects two turns. A move count of zero or below expects a record of no turns.
std::vector<AuditCase> cases() {
    const std::string worked = kGames + "/worked_example.txt";
    const std::string alternating = kGames + "/alternating.txt";
    return {
        {"moves_used_up", alternating, "30", "sh {examples}/players/first_scoring.sh",
         "moves used up", 30},
        {"move_count_zero", alternating, "0", "true", "moves used up", 0},
        {"move_count_negative", alternating, "-5", "true", "moves used up", 0},
        {"no_valid_move_after_a_move", kGames + "/last_exchange.txt", "3", list("'1 1 2 1'"),
         "no valid move left", 1},
        {"no_valid_move_at_start", kGames + "/no_valid_move.txt", "5", "true", "no valid move left",
         0},
        {"time_limit", alternating, "3", list("'1 1 2 1'") + "; [ $(cat tah) = 2 ] && sleep 5.2",
         "player over the time limit", 2},
        {"vystup_missing", alternating, "3", list("'1 1 2 1' -"), "no move read from vystup.txt",
         2},
        {"vystup_empty", alternating, "3", list("empty"), "no move read from vystup.txt", 1},
        {"bad_move_line", alternating, "3", "sh {players}/garbage.sh",
         "no move read from vystup.txt", 1},
        {"five_numbers", alternating, "3", list("'1 1 2 1' '3 1 3 2 5'"),
         "no move read from vystup.txt", 2},
        {"coordinate_out_of_board", alternating, "3", list("'9 9 1 1'"),
         "no move read from vystup.txt", 1},
        {"zero_point_move", worked, "2", list("'3 8 4 8' '1 1 1 1'"), "move scored nothing", 2},
        {"endless_cascade", kGames + "/endless_cascade.txt", "2", list("'3 8 4 8'"),
         "endless cascade", 1},
        {"player_output_before_summary", kGames + "/described_crlf.txt", "1",
         "sh {players}/noisy.sh '1 1 1 2'", "moves used up", 1},
        {"long_game_greedy", kExamples + "/games/long.txt", "100", "{greedy}", "moves used up",
         100},
        {"long_game_first_scoring", kExamples + "/games/long.txt", "60",
         "sh {examples}/players/first_scoring.sh", "moves used up", 60},
    };
}

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. An empty from would match at every position, so it must hold at least one character.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Under an emulator the greedy player needs it too, as the judge starts players through a command
// line: the placeholder then becomes the emulator followed by the quoted path.
std::string playerCommand(const std::string& player) {
    std::string greedy = GLIMMO_GREEDY_PATH;
    if (!std::string(GLIMMO_EMULATOR).empty()) {
        greedy = std::string(GLIMMO_EMULATOR) + " '" + greedy + "'";
    }
    const std::string withPlayers = replaceAll(player, "{players}", "'" + kPlayers + "'");
    return replaceAll(replaceAll(withPlayers, "{examples}", "'" + kExamples + "'"), "{greedy}",
                      greedy);
}

// The points of the judge's summary: its last line.
std::string summaryPoints(const std::string& summary) {
    // The last occurrence counts, because a player's own output may stand before the summary.
    const std::string label = "Pocet ziskanych bodu: ";
    const std::size_t at = summary.rfind(label);
    if (at == std::string::npos || !summary.ends_with('\n')) {
        return "?";
    }
    // Everything between the label and the final line feed is taken. Were another line to follow
    // the points, its line feed would be caught by the digit check below.
    const std::string points =
        summary.substr(at + label.size(), summary.size() - 1 - at - label.size());
    // A leading minus is allowed, but needs at least one digit behind it: "-12" is returned as it
    // is, "-" gives "?". That mark can't match a number in the verdict, so a malformed summary
    // fails the comparison.
    const bool negative = points.starts_with('-');
    const bool digits =
        points.size() > (negative ? 1u : 0u) &&
        points.find_first_not_of("0123456789", negative ? 1 : 0) == std::string::npos;
    return digits ? points : "?";
}

class AuditE2e : public ::testing::TestWithParam<AuditCase> {};

// Plays the game once and audits the same record twice, since the ending that can be told from the
// record alone may be less exact than with the summary.
TEST_P(AuditE2e, JudgesRecordAuditsClean) {
    const AuditCase& c = GetParam();
    const ScratchDirectory scratch("glimmo_audit_e2e");
    fs::copy_file(c.game, scratch.game() / "hra.txt");
    const JudgeRun judge = runJudge(scratch, {"hra.txt", c.moves, playerCommand(c.player)});
    ASSERT_EQ(judge.exitStatus, 0) << judge.err;
    // Saved before the loop, as the second round names it with --summary.
    writeFile((scratch.game() / "vysledek.txt").string(), judge.out);

    for (const bool withSummary : {false, true}) {
        SCOPED_TRACE(withSummary ? "with --summary" : "without --summary");
        // Without the summary, a record that stops after its board may also
        // be a judge that was stopped.
        const std::string ending = c.ending == "player over the time limit" && !withSummary
                                       ? "cut short: the time limit or a stopped judge"
                                       : c.ending;
        // The points come from the judge's own output, so the two programs are held against each
        // other and the table needs no totals. One turn reads "1 turn, ", while 0 and 2 take the
        // plural.
        const std::string verdict = "zaznam.txt: " + std::to_string(c.turns) +
                                    (c.turns == 1 ? " turn, " : " turns, ") +
                                    summaryPoints(judge.out) + " points, ended: " + ending + "\n";
        std::vector<std::string> arguments = {"hra.txt", "zaznam.txt"};
        if (withSummary) {
            arguments.insert(arguments.end(), {"--summary", "vysledek.txt"});
        }
        const JudgeRun audit = runAudit(scratch, arguments);
        EXPECT_EQ(audit.exitStatus, 0) << judge.out;
        EXPECT_EQ(audit.out, verdict);
        EXPECT_EQ(audit.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Audit, AuditE2e, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<AuditCase>& info) {
                             // GoogleTest makes this part of the test's name, so names must be
                             // unique and hold only letters, digits and underscores.
                             return info.param.name;
                         });

// A record changed after the judge wrote it, a summary of another game, a game
// file that is not valid, and a bad option.
TEST(AuditE2eErrors, ReportedWithTheirExitStatus) {
    const ScratchDirectory scratch("glimmo_audit_e2e");
    fs::copy_file(kGames + "/alternating.txt", scratch.game() / "hra.txt");
    const JudgeRun judge = runJudge(
        scratch, {"hra.txt", "3", playerCommand("sh {examples}/players/first_scoring.sh")});
    ASSERT_EQ(judge.exitStatus, 0);
    // Three moves of 3 points give 9, so the changed total of 12 contradicts the record, which
    // itself stays as the judge wrote it.
    writeFile((scratch.game() / "vysledek.txt").string(),
              replaceAll(judge.out, "bodu: 9", "bodu: 12"));
    std::string record = readFile((scratch.game() / "zaznam.txt").string());
    writeFile((scratch.game() / "lf.txt").string(), replaceAll(record, "\r\n", "\n"));
    // Seven digits, one short of a board row.
    writeFile((scratch.game() / "plocha.txt").string(), "1234123\n");

    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string out;
        std::string err;
    };
    // A record or summary that doesn't match gives status 1 and a report on standard output. Input
    // that can't be used gives status 2 and a message on standard error.
    const std::vector<Case> cases = {
        {{"hra.txt", "lf.txt"},
         1,
         "lf.txt:1: expected 'Pocet tahu do konce hry: <moves left, 1 to 2147483647>\\r\\n', "
         "found 'Pocet tahu do konce hry: 3\\n'\n",
         ""},
        {{"hra.txt", "zaznam.txt", "--summary", "vysledek.txt"},
         1,
         "vysledek.txt:3: expected 'Pocet ziskanych bodu: 9', found 'Pocet ziskanych bodu: 12'\n",
         ""},
        {{"plocha.txt", "zaznam.txt"},
         2,
         "",
         "glimmo audit: plocha.txt: Radek 1 hraci plochy neobsahuje 8 znaku! (English: Line 1 of "
         "the board does not hold 8 characters!)\n"},
        {{"hra.txt", "nic.txt"},
         2,
         "",
         "glimmo audit: cannot read nic.txt: it does not exist or is not readable\n"},
    };
    for (const Case& c : cases) {
        const JudgeRun audit = runAudit(scratch, c.arguments);
        EXPECT_EQ(audit.exitStatus, c.exitStatus) << c.arguments[1];
        EXPECT_EQ(audit.out, c.out);
        EXPECT_EQ(audit.err, c.err);
    }
    const JudgeRun badOption = runAudit(scratch, {"hra.txt", "zaznam.txt", "--nope"});
    EXPECT_EQ(badOption.exitStatus, 2);
    EXPECT_EQ(badOption.out, "");
    // Only the number of lines is checked here, not the wording.
    EXPECT_EQ(std::count(badOption.err.begin(), badOption.err.end(), '\n'), 1) << badOption.err;
}

}  // namespace
}  // namespace glimmo::e2e
