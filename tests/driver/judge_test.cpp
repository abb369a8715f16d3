#include "driver/judge.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/closing_summary.h"
#include "driver/runtime_exception.h"
#include "files/game_record.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

// What the stand-in game saw of the command line.
struct SeenCall {
    int count = 0;
    std::string gameFileName;
    std::string playerCommand;
    std::int32_t remainingMoves = 0;
};
// Shared by recordCall and the tests because a GameRunner returns nothing but its message.
// JudgeTest::SetUp clears it, so a count of 0 proves that this test started no game.
SeenCall seen;

std::string recordCall(GameState& state, const std::string& gameFileName,
                       const std::string& playerCommand) {
    ++seen.count;
    seen.gameFileName = gameFileName;
    seen.playerCommand = playerCommand;
    seen.remainingMoves = state.remainingMoves;
    return "konec";
}

std::string endAfterTwoMoves(GameState& state, const std::string&, const std::string&) {
    state.movesPlayed = 2;
    state.points = 15;
    return "Hra byla ukoncena po vycerpani poctu tahu.";
}

std::string failAfterOneMove(GameState& state, const std::string&, const std::string&) {
    state.movesPlayed = 1;
    state.points = 3;
    throw RuntimeException("Nelze nacist radek s popisem tahu!");
}

// The explicit length of 9 keeps the NUL and the two characters after it in the string. Without it
// the constructor would stop at the NUL and hold just the 6 characters "znak '", and the test
// would no longer show any cutting.
std::string failWithNul(GameState&, const std::string&, const std::string&) {
    throw RuntimeException(std::string("znak '\0'!", 9));
}

std::string failOtherwise(GameState&, const std::string&, const std::string&) {
    throw std::logic_error("jina chyba");
}

struct JudgeRun {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments without the program name and puts that in front, as runJudge expects it at
// index 0. An exception from runJudge passes straight through and the collected output is lost, so
// tests that expect one call runJudge themselves.
JudgeRun run(std::vector<const char*> arguments, GameRunner runGame) {
    arguments.insert(arguments.begin(), "glimmo_judge");
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        runJudge(static_cast<int>(arguments.size()), arguments.data(), out, err, runGame);
    return {status, out.str(), err.str()};
}

class JudgeTest : public ::testing::Test {
protected:
    void SetUp() override { seen = SeenCall{}; }
};

TEST_F(JudgeTest, FewerThanThreeArgumentsPrintUsageAndPlayNothing) {
    // The first element spells out its type so that the list's element type can be deduced; the
    // nested braces after it could not supply it.
    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{}, {"hra.txt"}, {"hra.txt", "5"}}) {
        const JudgeRun result = run(arguments, recordCall);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "Pouziti: glimmo_judge soubor_plochy pocet_tahu prikaz ke spusteni\n");
    }
    EXPECT_EQ(seen.count, 0);
}

TEST_F(JudgeTest, UnconvertibleMoveCountIsReportedWithoutNewline) {
    const JudgeRun result = run({"hra.txt", "abc", "./hrac"}, recordCall);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Zadany pocet tahu nelze prevest na cislo!");
    EXPECT_EQ(seen.count, 0);
}

TEST_F(JudgeTest, GameGetsFileNameMoveCountAndJoinedCommand) {
    // The move count " +12x" shows that the lenient conversion applies here too and gives 12. The
    // empty argument still adds its separator, hence the two spaces before -v in the joined
    // command.
    const JudgeRun result = run({"../hry/a b.txt", " +12x", "sh", "hrac.sh", "", "-v"}, recordCall);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.gameFileName, "../hry/a b.txt");
    EXPECT_EQ(seen.remainingMoves, 12);
    EXPECT_EQ(seen.playerCommand, "sh hrac.sh  -v");
}

TEST_F(JudgeTest, NormalEndPrintsItsMessageAndTheCounters) {
    const JudgeRun result = run({"hra.txt", "2", "./hrac"}, endAfterTwoMoves);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "Hra byla ukoncena po vycerpani poctu tahu.\n"
              "Pocet uspesne odehranych tahu: 2\n"
              "Pocet ziskanych bodu: 15\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(JudgeTest, FailureEndsTheGameWithStatusZeroAndTheCountersSoFar) {
    const JudgeRun result = run({"hra.txt", "2", "./hrac"}, failAfterOneMove);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "Hra byla ukoncena z duvodu chyby: Nelze nacist radek s popisem tahu!\n"
              "Pocet uspesne odehranych tahu: 1\n"
              "Pocet ziskanych bodu: 3\n");
}

TEST_F(JudgeTest, FailureMessageIsCutAtItsFirstNul) {
    const JudgeRun result = run({"hra.txt", "2", "./hrac"}, failWithNul);
    EXPECT_EQ(result.out,
              "Hra byla ukoncena z duvodu chyby: znak '\n"
              "Pocet uspesne odehranych tahu: 0\n"
              "Pocet ziskanych bodu: 0\n");
}

// The streams are declared outside the call so that they can still be read after the throw. Both
// must be empty: a std::logic_error is passed on to the caller and is not turned into an end
// message with counters.
TEST_F(JudgeTest, OtherExceptionsLeaveWithoutSummary) {
    std::ostringstream out;
    std::ostringstream err;
    const char* arguments[] = {"glimmo_judge", "hra.txt", "2", "./hrac"};
    EXPECT_THROW(runJudge(4, arguments, out, err, failOtherwise), std::logic_error);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

// An exception that no handler catches ends the program without unwinding the
// stack. The game's own objects must still be destroyed first, or the record
// loses the lines waiting in its buffer.
std::string writeRecordThenRunOutOfMemory(GameState&, const std::string&, const std::string&) {
    GameRecord record;
    Board board;
    // Diagonal stripes of four colours: the cell at row 1, column 2 gets 1 + 3 % 4 = 4. Each row
    // is the one above shifted by one, so a lost or swapped line shows up in the record.
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            board.set(row, column, static_cast<Colour>(1 + (row + column) % 4));
        }
    }
    record.writeTurnHeader(5, board);
    record.writeRunTime(12);
    throw std::bad_alloc();
}

// A fresh thread has no handler above runJudge, just like main.
void runJudgeWithoutHandler() {
    std::thread judge([] {
        std::ostringstream out;
        std::ostringstream err;
        const char* arguments[] = {"glimmo_judge", "hra.txt", "5", "./hrac"};
        runJudge(4, arguments, out, err, writeRecordThenRunOutOfMemory);
    });
    judge.join();
}

using UncaughtExceptionTest = ScratchDirectoryTest;

TEST_F(UncaughtExceptionTest, RecordKeepsItsLinesWhenAnotherExceptionEndsTheProgram) {
    // The fast style forks, so the child keeps this test's working directory and leaves zaznam.txt
    // where the parent reads it below. The threadsafe style would start the test program afresh,
    // and its SetUp would make another scratch directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(runJudgeWithoutHandler(), ::testing::KilledBySignal(SIGABRT), "bad_alloc");

    EXPECT_EQ(readFile("zaznam.txt"),
              "Pocet tahu do konce hry: 5\r\n"
              "12341234\r\n23412341\r\n34123412\r\n41234123\r\n"
              "12341234\r\n23412341\r\n34123412\r\n41234123\r\n"
              "Pocitacova inteligence dobehla za 12ms\r\n");
}

}  // namespace
}  // namespace glimmo
