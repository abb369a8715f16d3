// Every change that alters a record's meaning is caught at the right line: a
// digit of a board, a move, points, a total, a missing or extra line, LF for
// CR LF, and a turn cut short anywhere.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "record/record_replay.h"
#include "record/record_test_support.h"
#include "record/scripted_game.h"
#include "support/scratch_directory.h"

namespace glimmo::record {
namespace {

using test_support::joinLines;
using test_support::kE2eGames;
using test_support::moveOf;
using test_support::ScriptedTurn;
using test_support::splitLines;

using Lines = std::vector<std::string>;

// Replays the whole record; returns the failure's line and message, or line
// -1 for a record that replays clean.
std::pair<std::int64_t, std::string> replayAll(const std::string& game, const std::string& record) {
    std::istringstream in(record);
    RecordReplay replay(game, in, false);
    Turn turn;
    try {
        // next returns false when the record ends where it may, and throws AuditFailure at the
        // first line that does not fit.
        while (replay.next(turn)) {
        }
    } catch (const AuditFailure& failure) {
        return {failure.line(), failure.what()};
    }
    // Lines count from 1, so -1 cannot be mistaken for a place in the record.
    return {-1, ""};
}

struct Mutation {
    std::string name;
    // Changes the split lines in place; these keep their line ends, so a replaced line has to
    // bring its own CR LF.
    std::function<void(Lines&)> change;  // lines numbered from 1 in the comments
    std::int64_t line;
    std::string message;  // empty: not checked
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const Mutation& m, std::ostream* out) { *out << m.name; }

// The worked example game, three turns, all played: 36 lines.
const std::string kWorkedGame = kE2eGames + "worked_example.txt";

// Returns a reference, so that a mutation can assign to the line. at throws when the number is 0
// or past the end.
std::string& line(Lines& lines, std::size_t number) { return lines.at(number - 1); }

std::vector<Mutation> mutations() {
    return {
        {"board_digit", [](Lines& l) { line(l, 3)[0] = '9'; }, 3,
         "expected '23412341', found '93412341'"},
        {"board_digit_of_later_turn",
         [](Lines& l) { line(l, 21)[7] = line(l, 21)[7] == '1' ? '2' : '1'; }, 21, ""},
        {"first_moves_left_larger", [](Lines& l) { line(l, 1) = "Pocet tahu do konce hry: 4\r\n"; },
         13, "expected 'Pocet tahu do konce hry: 3', found 'Pocet tahu do konce hry: 2'"},
        {"moves_left_all_larger",
         [](Lines& l) {
             for (std::size_t turn = 0; turn < 3; ++turn) {
                 line(l, 1 + 12 * turn) =
                     "Pocet tahu do konce hry: " + std::to_string(4 - turn) + "\r\n";
             }
         },
         37, "expected 'Pocet tahu do konce hry: 1', found end of record"},
        {"first_moves_left_zero", [](Lines& l) { line(l, 1) = "Pocet tahu do konce hry: 0\r\n"; },
         1, ""},
        {"first_moves_left_leading_zero",
         [](Lines& l) { line(l, 1) = "Pocet tahu do konce hry: 03\r\n"; }, 1, ""},
        {"moves_left_of_second_turn",
         [](Lines& l) { line(l, 13) = "Pocet tahu do konce hry: 3\r\n"; }, 13,
         "expected 'Pocet tahu do konce hry: 2', found 'Pocet tahu do konce hry: 3'"},
        {"run_time_leading_zero",
         [](Lines& l) { line(l, 10) = "Pocitacova inteligence dobehla za 07ms\r\n"; }, 10,
         "expected 'Pocitacova inteligence dobehla za <0 to 5000>ms', found "
         "'Pocitacova inteligence dobehla za 07ms'"},
        {"run_time_over_limit",
         [](Lines& l) { line(l, 22) = "Pocitacova inteligence dobehla za 5001ms\r\n"; }, 22, ""},
        {"run_time_negative",
         [](Lines& l) { line(l, 10) = "Pocitacova inteligence dobehla za -1ms\r\n"; }, 10, ""},
        {"move_that_scores_nothing",
         [](Lines& l) {
             line(l, 11) = "Pocitacova inteligence vratila nasledujici tah: 1 1 1 1\r\n";
         },
         12,
         "expected end of record (the move scores nothing), found 'Pocet bodu za zvoleny tah: "
         "6, pocet bodu celkem: 6'"},
        {"move_with_other_points",
         [](Lines& l) {
             line(l, 11) = "Pocitacova inteligence vratila nasledujici tah: 3 3 4 3\r\n";
         },
         12, ""},
        {"move_out_of_board",
         [](Lines& l) {
             // Column 9 is off the board, so here the move's own line is refused.
             line(l, 11) = "Pocitacova inteligence vratila nasledujici tah: 3 9 4 8\r\n";
         },
         11, ""},
        {"move_with_two_spaces",
         [](Lines& l) {
             // The four numbers are unchanged; only the spacing differs from what the judge
             // writes.
             line(l, 11) = "Pocitacova inteligence vratila nasledujici tah: 3  8 4 8\r\n";
         },
         11, ""},
        {"move_points",
         [](Lines& l) { line(l, 12) = "Pocet bodu za zvoleny tah: 9, pocet bodu celkem: 6\r\n"; },
         12,
         "expected 'Pocet bodu za zvoleny tah: 6, pocet bodu celkem: 6', found 'Pocet bodu za "
         "zvoleny tah: 9, pocet bodu celkem: 6'"},
        {"total", [](Lines& l) { line(l, 24).replace(line(l, 24).rfind(' ') + 1, 1, "9"); }, 24,
         ""},
        {"missing_board_line", [](Lines& l) { l.erase(l.begin() + 4); }, 5, ""},
        {"missing_run_time", [](Lines& l) { l.erase(l.begin() + 9); }, 10, ""},
        {"missing_points", [](Lines& l) { l.erase(l.begin() + 11); }, 12, ""},
        {"missing_last_line", [](Lines& l) { l.pop_back(); }, 36, ""},
        {"extra_line_at_end", [](Lines& l) { l.push_back("\r\n"); }, 37,
         "expected end of record (no moves left), found ''"},
        {"extra_line_in_board", [](Lines& l) { l.insert(l.begin() + 2, line(l, 2)); }, 3, ""},
        {"empty_line_between_turns", [](Lines& l) { l.insert(l.begin() + 12, "\r\n"); }, 13, ""},
        {"lf_for_crlf", [](Lines& l) { line(l, 3) = "23412341\n"; }, 3,
         "expected '23412341\\r\\n', found '23412341\\n'"},
        {"no_line_end_at_the_end", [](Lines& l) { l.back().resize(l.back().size() - 2); }, 36, ""},
        {"cr_doubled", [](Lines& l) { line(l, 20).insert(8, "\r"); }, 20, ""},
        {"unknown_byte", [](Lines& l) { line(l, 11)[0] = '\xff'; }, 11, ""},
    };
}

class RecordMutation : public ScratchDirectoryTest,
                       public ::testing::WithParamInterface<Mutation> {};

TEST_P(RecordMutation, IsCaughtAtItsLine) {
    const Mutation& m = GetParam();
    test_support::playScriptedGame(kWorkedGame, 3, {{.move = moveOf(3, 8, 4, 8)}});
    const std::string record = readFile("zaznam.txt");
    // A record that already failed would make the later result say nothing about the change.
    ASSERT_EQ(replayAll(kWorkedGame, record).first, -1) << "the record before the change";
    Lines lines = splitLines(record);
    // The mutations address lines by fixed number, so they mean what their names say only in a
    // record of this length.
    ASSERT_EQ(lines.size(), 36U);
    m.change(lines);
    const auto [failedLine, message] = replayAll(kWorkedGame, joinLines(lines));
    EXPECT_EQ(failedLine, m.line) << message;
    if (!m.message.empty()) {
        EXPECT_EQ(message, m.message);
    }
}

// The third argument turns each case's name into the test's name, so names have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Record, RecordMutation, ::testing::ValuesIn(mutations()),
                         [](const ::testing::TestParamInfo<Mutation>& info) {
                             return info.param.name;
                         });

class RecordCut : public ScratchDirectoryTest {};

// LF in place of CR LF is caught at whichever line it is.
TEST_F(RecordCut, LineFeedAloneAtEveryLine) {
    test_support::playScriptedGame(kWorkedGame, 3, {{.move = moveOf(3, 8, 4, 8)}});
    const Lines lines = splitLines(readFile("zaznam.txt"));
    for (std::size_t k = 1; k <= lines.size(); ++k) {
        Lines changed = lines;
        // The last two characters are CR and LF; erasing one at size - 2 takes the CR and leaves
        // the LF.
        line(changed, k).erase(line(changed, k).size() - 2, 1);
        EXPECT_EQ(replayAll(kWorkedGame, joinLines(changed)).first, static_cast<std::int64_t>(k));
    }
}

// The last turn cut after each of its lines, and within each of them: only a
// cut where the judge stops a failing turn for a reason its last line allows
// is a valid record.
TEST_F(RecordCut, LastTurnCutAtEveryPosition) {
    test_support::playScriptedGame(kWorkedGame, 3, {{.move = moveOf(3, 8, 4, 8)}});
    const Lines lines = splitLines(readFile("zaznam.txt"));
    // Two turns of 12 lines come before it.
    const std::size_t lastTurnStart = 25;
    // Runs from 24 lines, both earlier turns whole, to 35. All 36 are left out because the uncut
    // record is valid.
    for (std::size_t kept = lastTurnStart - 1; kept < lines.size(); ++kept) {
        const Lines head(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept));
        // Lines kept of the last turn, 0 to 11. Nine are the header and the board, ten add the run
        // time, and eleven add the move. Cutting at 0 is wrong too, because one move is still left
        // to play.
        const std::size_t inTurn = kept - (lastTurnStart - 1);
        // After the board: time limit; after the run time: no move. The move
        // scores, so its points must follow.
        const bool valid = inTurn == 0 ? false : inTurn == 9 || inTurn == 10;
        const auto [failedLine, message] = replayAll(kWorkedGame, joinLines(head));
        EXPECT_EQ(failedLine, valid ? -1 : static_cast<std::int64_t>(kept + 1))
            << kept << " lines kept: " << message;
        const std::string& next = lines[kept];
        // Keeps from one byte up to all but the final LF. Even after 9 or 10 whole lines, where
        // the record could have ended, a piece of the next line is a failure.
        for (std::size_t bytes = 1; bytes < next.size(); ++bytes) {
            EXPECT_EQ(replayAll(kWorkedGame, joinLines(head) + next.substr(0, bytes)).first,
                      static_cast<std::int64_t>(kept + 1))
                << kept << " lines and " << bytes << " bytes kept";
        }
    }
}

// Records that end early for a failing move: any line after the move is one
// too many.
TEST_F(RecordCut, NothingFollowsAFailingMove) {
    struct Case {
        std::string game;
        std::vector<ScriptedTurn> script;
        std::string reason;
    };
    // The first game fails in its second turn, whose last line is the move: 12 + 11 = 23 lines, so
    // the extra one is caught at 24. The reason is the text expected in the failure's message.
    const std::vector<Case> cases = {
        {kWorkedGame,
         {{.move = moveOf(3, 8, 4, 8)}, {.move = moveOf(1, 1, 1, 1)}},
         "the move scores nothing"},
        {kE2eGames + "endless_cascade.txt",
         {{.move = moveOf(3, 8, 4, 8)}},
         "the move's cascade does not end within 1000000 waves"},
        {kE2eGames + "last_exchange.txt", {}, "no valid move on the board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        test_support::playScriptedGame(c.game, 3, c.script);
        const std::string record = readFile("zaznam.txt");
        // The record has to be valid as it ends, so that the failure below comes from the added
        // line alone.
        ASSERT_EQ(replayAll(c.game, record).first, -1);
        // Well formed as a points line, so it is refused for its place and not for its spelling.
        const std::string extra = "Pocet bodu za zvoleny tah: 3, pocet bodu celkem: 3\r\n";
        const auto [failedLine, message] = replayAll(c.game, record + extra);
        EXPECT_EQ(failedLine, static_cast<std::int64_t>(splitLines(record).size() + 1));
        // The message shows the line without its CR LF, so the last two characters are dropped
        // before comparing.
        EXPECT_EQ(message, "expected end of record (" + c.reason + "), found '" +
                               extra.substr(0, extra.size() - 2) + "'");
    }
}

TEST_F(RecordCut, RecordOfAGameWithoutValidMoveMustBeEmpty) {
    const std::string game = kE2eGames + "no_valid_move.txt";
    EXPECT_EQ(replayAll(game, "").first, -1);
    EXPECT_EQ(replayAll(game, "Pocet tahu do konce hry: 1\r\n").first, 1);
}

}  // namespace
}  // namespace glimmo::record
