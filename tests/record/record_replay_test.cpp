// Records that the judge's own record writer produces for scripted games are
// replayed turn by turn: every ending, with and without waves.

#include "record/record_replay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "record/record_test_support.h"
#include "record/scripted_game.h"
#include "support/board_rows.h"
#include "support/scratch_directory.h"

namespace glimmo::record {
namespace {

using test_support::kE2eGames;
using test_support::kExampleGames;
using test_support::moveOf;
using test_support::ScriptedTurn;
using Stop = ScriptedTurn::Stop;

// One scripted game and what its replay must report. A script shorter than the game is allowed:
// the turns past its end play the first scoring exchange, so an empty script plays the whole game
// that way.
struct CleanCase {
    std::string name;
    std::string game;
    std::int32_t moveCount;
    std::vector<ScriptedTurn> script;
    Ending ending;
    std::int32_t turns;  // turns in the record, a last one that stops early included
};

// GoogleTest finds this overload by argument lookup and prints a failing case by its name; without
// it the parameter would be dumped as raw bytes.
void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.name; }

// Coordinates count from 1, column before row, as in the record. The run time and the stop keep
// their defaults, 7 ms and none.
ScriptedTurn answer(int column1, int row1, int column2, int row2) {
    return {.move = moveOf(column1, row1, column2, row2)};
}
// Holds the place of a turn in a script whose later turn matters, such as a first turn that must
// score before the second one stops.
ScriptedTurn firstScoring() { return {}; }

// The ending depends on the order of checks in the game loop: moves left first, then a valid move.
// So last_exchange.txt with 3 moves ends with NoValidMove after turn 1, but with 1 move it ends
// with MovesUsedUp, because the loop stops before it looks at the board again.
std::vector<CleanCase> cleanCases() {
    return {
        {"worked_example_then_first_scoring",
         kE2eGames + "worked_example.txt",
         4,
         {answer(3, 8, 4, 8)},
         Ending::MovesUsedUp,
         4},
        {"alternating_sixty", kE2eGames + "alternating.txt", 60, {}, Ending::MovesUsedUp, 60},
        {"no_valid_move_after_first",
         kE2eGames + "last_exchange.txt",
         3,
         {},
         Ending::NoValidMove,
         1},
        {"last_move_leaves_no_valid_move",
         kE2eGames + "last_exchange.txt",
         1,
         {},
         Ending::MovesUsedUp,
         1},
        {"no_valid_move_at_start", kE2eGames + "no_valid_move.txt", 5, {}, Ending::NoValidMove, 0},
        {"move_count_zero", kE2eGames + "alternating.txt", 0, {}, Ending::MovesUsedUp, 0},
        {"move_count_negative", kE2eGames + "alternating.txt", -5, {}, Ending::MovesUsedUp, 0},
        {"time_limit_in_second_turn",
         kE2eGames + "alternating.txt",
         3,
         {firstScoring(), {.runTimeMs = 5013, .stop = Stop::TimeLimit}},
         Ending::TimeLimit,
         2},
        {"no_move_in_first_turn",
         kE2eGames + "alternating.txt",
         3,
         {{.runTimeMs = 0, .stop = Stop::NoMove}},
         Ending::NoMove,
         1},
        {"largest_move_count_no_move",
         kE2eGames + "alternating.txt",
         2147483647,
         {{.runTimeMs = 5000, .stop = Stop::NoMove}},
         Ending::NoMove,
         1},
        {"same_cell_twice_scores_nothing",
         kE2eGames + "worked_example.txt",
         2,
         {answer(3, 8, 4, 8), answer(1, 1, 1, 1)},
         Ending::ScoredNothing,
         2},
        {"far_exchange_scores",
         kE2eGames + "worked_example.txt",
         1,
         {answer(3, 8, 4, 8)},
         Ending::MovesUsedUp,
         1},
        {"endless_cascade",
         kE2eGames + "endless_cascade.txt",
         2,
         {answer(3, 8, 4, 8)},
         Ending::EndlessCascade,
         1},
        {"long_game", kExampleGames + "long.txt", 400, {}, Ending::MovesUsedUp, 400},
    };
}

// What a replay gave, copied out so that a test can look at it after the replay and its stream are
// gone.
struct Replayed {
    std::vector<Turn> turns;
    Ending ending = Ending::MovesUsedUp;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
    std::int32_t moveCount = 0;
};

// Replays a whole record held in memory. The ending and the counts are read only after next() has
// returned false, when the last turn has been taken in.
Replayed replay(const std::string& game, const std::string& record, bool withWaves,
                std::int32_t maxWaves = kMaxWaves) {
    std::istringstream in(record);
    RecordReplay replay(game, in, withWaves, maxWaves);
    Replayed result;
    Turn turn;
    while (replay.next(turn)) {
        // The same Turn object goes into each call of next(), so each result has to be copied
        // before the next call.
        result.turns.push_back(turn);
    }
    EXPECT_FALSE(replay.next(turn)) << "the end stays the end";
    result.ending = replay.ending();
    result.movesPlayed = replay.movesPlayed();
    result.points = replay.points();
    result.moveCount = replay.moveCount();
    return result;
}

// Takes only the parameter interface from GoogleTest, because the fixture already brings the test
// base class; TestWithParam would bring in a second one.
class CleanRecord : public ScratchDirectoryTest, public ::testing::WithParamInterface<CleanCase> {};

// A million waves take seconds with the sanitizers: the judge's own bound is
// reached once per case, by the replay without waves. The record of an endless
// cascade is the same for any bound, and no cascade of the other cases comes
// near these bounds.
constexpr std::int32_t kQuickBound = 100;
// 500 waves past what a turn keeps, so that a replay with waves runs on after it has stopped
// storing them.
constexpr std::int32_t kWavesBound = kMaxKeptWaves + 500;

// Plays the game once and replays the same record text twice, so both modes have to agree with one
// set of expected values.
TEST_P(CleanRecord, ReplaysToTheJudgesEnd) {
    const CleanCase& c = GetParam();
    const test_support::ScriptedEnd end =
        test_support::playScriptedGame(c.game, c.moveCount, c.script, kQuickBound);
    const std::string record = readFile("zaznam.txt");
    for (const bool withWaves : {false, true}) {
        SCOPED_TRACE(withWaves ? "with waves" : "without waves");
        const Replayed replayed =
            replay(c.game, record, withWaves, withWaves ? kWavesBound : kMaxWaves);
        EXPECT_EQ(replayed.ending, c.ending);
        // Has to be an ASSERT: the loop below indexes turns up to c.turns and would run past the
        // end of a shorter list.
        ASSERT_EQ(replayed.turns.size(), static_cast<std::size_t>(c.turns));
        EXPECT_EQ(replayed.movesPlayed, end.movesPlayed);
        EXPECT_EQ(replayed.points, end.points);
        // The move count appears only in turn headers, so a record without turns gives 0, whatever
        // the game was started with: -5 in one case and 5 in another.
        EXPECT_EQ(replayed.moveCount, c.turns == 0 ? 0 : c.moveCount);
        std::int32_t total = 0;
        for (std::int32_t k = 0; k < c.turns; ++k) {
            const Turn& turn = replayed.turns[static_cast<std::size_t>(k)];
            EXPECT_EQ(turn.number, k + 1);
            EXPECT_EQ(turn.firstLine, 1 + 12 * k);
            // The header counts the turn about to be played as remaining: a game of 4 moves shows
            // 4, 3, 2, 1.
            EXPECT_EQ(turn.remainingMoves, c.moveCount - k);
            // Running out of moves or of valid exchanges is noticed between turns, so the last
            // turn is whole. The other endings stop inside it, before its points are written: with
            // the time limit in turn 2 of 2, turn 1 is complete and turn 2 is not.
            const bool complete = k + 1 < c.turns || c.ending == Ending::MovesUsedUp ||
                                  c.ending == Ending::NoValidMove;
            EXPECT_EQ(turn.points.has_value(), complete);
            if (complete) {
                total += *turn.points;
                EXPECT_EQ(turn.total, total);
            }
            // Without waves each turn must have none. With waves, a turn that broke off is left
            // out, since it may have stopped before its move or in the middle of a cascade.
            if (!withWaves || complete) {
                EXPECT_EQ(turn.waves.empty(), !withWaves) << "turn " << k + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Record, CleanRecord, ::testing::ValuesIn(cleanCases()),
                         [](const ::testing::TestParamInfo<CleanCase>& info) {
                             // GoogleTest builds the test name from this, so case names must be
                             // unique and use only letters, digits and underscores.
                             return info.param.name;
                         });

class RecordReplayTest : public ScratchDirectoryTest {};

TEST_F(RecordReplayTest, WorkedExampleWaveByWave) {
    const std::string game = kE2eGames + "worked_example.txt";
    test_support::playScriptedGame(game, 1, {answer(3, 8, 4, 8)});
    const Replayed replayed = replay(game, readFile("zaznam.txt"), true);
    ASSERT_EQ(replayed.turns.size(), 1U);
    const Turn& turn = replayed.turns[0];
    EXPECT_EQ(turn.runTimeMs, 7);
    EXPECT_EQ(turn.move, moveOf(3, 8, 4, 8));
    EXPECT_EQ(turn.points, 6);
    // The board after the exchange and before any wave: the last row went from 41254123 to
    // 41524123, which puts a third 5 under the two in column 3.
    EXPECT_EQ(turn.exchanged,
              test_support::boardFromRows({"12341234", "23412341", "34166412", "41234123",
                                           "12341234", "23512341", "34523412", "41524123"}));
    ASSERT_EQ(turn.waves.size(), 2U);
    EXPECT_EQ(turn.waves[0].points, 3);
    // Column 3 lost its three 5s, so 3, 4, 1, 2, 3 fell three rows and 4, 5, 6 came in above them.
    // The new 6 in row 3 meets the two beside it, which makes the second wave.
    EXPECT_EQ(turn.waves[0].after,
              test_support::boardFromRows({"12441234", "23512341", "34666412", "41334123",
                                           "12441234", "23112341", "34223412", "41324123"}));
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            // Rows and columns count from 0 here: column 3 of the record, rows 6 to 8.
            const bool inTriple = column == 2 && row >= 5;
            EXPECT_EQ(turn.waves[0].marks[Board::index(row, column)], inTriple ? 1U : 0U);
        }
    }
    EXPECT_EQ(turn.waves[1].points, 3);
    // The three 6s lay side by side in row 3, so columns 3 to 5 each drop by one row and take one
    // new cell at the top.
    EXPECT_EQ(turn.waves[1].after,
              test_support::boardFromRows({"12312234", "23441341", "34512412", "41334123",
                                           "12441234", "23112341", "34223412", "41324123"}));
    EXPECT_FALSE(turn.wavesCut);
}

// With a wave bound above kMaxKeptWaves, so that the cut shows without
// playing to the judge's own bound (the endless case of CleanRecord does).
TEST_F(RecordReplayTest, EndlessCascadeKeepsOnlyTheFirstWaves) {
    const std::string game = kE2eGames + "endless_cascade.txt";
    test_support::playScriptedGame(game, 2, {answer(3, 8, 4, 8)}, kQuickBound);
    const Replayed replayed = replay(game, readFile("zaznam.txt"), true, kWavesBound);
    EXPECT_EQ(replayed.ending, Ending::EndlessCascade);
    ASSERT_EQ(replayed.turns.size(), 1U);
    EXPECT_EQ(replayed.turns[0].waves.size(), kMaxKeptWaves);
    EXPECT_TRUE(replayed.turns[0].wavesCut);
    EXPECT_FALSE(replayed.turns[0].points.has_value());
}

// Endless bytes: a stream that never ends, after an optional start.
class EndlessBytes : public std::streambuf {
public:
    explicit EndlessBytes(std::string start, char filler) : start_(std::move(start)) {
        block_.assign(4096, filler);
    }

protected:
    // Called whenever the reader has used up its buffer. It gives the start once and then the same
    // block again and again, never end of file, so code that collects a whole line before checking
    // it would not return.
    int_type underflow() override {
        // An empty start has to be skipped, since it would leave no character in the buffer for
        // the return below.
        if (!startGiven_ && !start_.empty()) {
            startGiven_ = true;
            setg(start_.data(), start_.data(), start_.data() + start_.size());
        } else {
            setg(block_.data(), block_.data(), block_.data() + block_.size());
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    // The stream buffer points straight into start_ and block_, so neither may change once reading
    // has begun.
    std::string start_;
    bool startGiven_ = false;
    std::string block_;
};

TEST_F(RecordReplayTest, LineWithoutEndIsNotReadWhole) {
    const std::string game = kE2eGames + "alternating.txt";
    for (const std::string& start :
         {std::string(), std::string("Pocet tahu do konce hry: 3\r\n12116543\r\n")}) {
        EndlessBytes bytes(start, 'x');
        std::istream in(&bytes);
        RecordReplay replay(game, in, false);
        Turn turn;
        try {
            replay.next(turn);
            FAIL() << "an endless line was accepted";
        } catch (const AuditFailure& failure) {
            EXPECT_EQ(failure.line(), start.empty() ? 1 : 3);
            // The message must quote the beginning of the line and end in dots, which shows that
            // only a part of it was taken.
            EXPECT_NE(std::string(failure.what()).find("found 'xxxx"), std::string::npos)
                << failure.what();
            EXPECT_TRUE(std::string(failure.what()).ends_with("...'")) << failure.what();
        }
    }
}

TEST_F(RecordReplayTest, FirstDifferenceStays) {
    const std::string game = kE2eGames + "alternating.txt";
    test_support::playScriptedGame(game, 3);
    std::string record = readFile("zaznam.txt");
    record[record.find("12116543")] = '2';
    std::istringstream in(record);
    RecordReplay replay(game, in, false);
    Turn turn;
    // The second call must report the same line and text again instead of reading on past the
    // difference.
    for (int call = 0; call < 2; ++call) {
        try {
            replay.next(turn);
            FAIL() << "a changed board was accepted";
        } catch (const AuditFailure& failure) {
            EXPECT_EQ(failure.line(), 2);
            EXPECT_STREQ(failure.what(), "expected '12116543', found '22116543'");
        }
    }
}

// The constructor loads the game, so a bad game file fails there, before any turn is asked for,
// and with the judge's exception type, not an AuditFailure.
TEST_F(RecordReplayTest, InvalidGameGivesTheJudgesMessage) {
    std::istringstream in("");
    try {
        RecordReplay replay("nope.txt", in, false);
        FAIL() << "a missing game was loaded";
    } catch (const RuntimeException& failure) {
        EXPECT_STREQ(failure.what(), "Nelze nacist soubor 'nope.txt' s herni plochou!");
    }
    writeFile("triple.txt", "111\n");
    try {
        RecordReplay replay("triple.txt", in, false);
        FAIL() << "a bad game was loaded";
    } catch (const RuntimeException& failure) {
        EXPECT_STREQ(failure.what(), "Radek 1 hraci plochy neobsahuje 8 znaku!");
    }
}

}  // namespace
}  // namespace glimmo::record
