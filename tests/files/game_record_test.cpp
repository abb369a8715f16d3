/*
 * Checks the text that GameRecord leaves in zaznam.txt: the bytes of its lines, when they reach
 * the file, and what happens when the file cannot be opened. A test opens a record, writes parts
 * of a turn, closes the record by ending its scope and then reads the file back. Where a signal is
 * raised, a child process does the writing, because the signal may end it, and the parent reads
 * the file afterwards.
 */
#include "files/game_record.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "driver/runtime_exception.h"
#include "support/board_rows.h"
#include "support/child_process.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

class GameRecordFile : public ScratchDirectoryTest {
protected:
    static std::string readRecord() { return readFile("zaznam.txt"); }
};

// Each string is one row of eight digits; with CR LF after each row the text form takes 8 * (8 +
// 2) = 80 bytes.
const test_support::BoardRows kRecordRows = {"12241234", "23412341", "34123412", "41234123",
                                             "12341234", "23412341", "34123412", "41234165"};

Board recordBoard() { return test_support::boardFromRows(kRecordRows); }

std::string recordBoardText() { return test_support::crlfBoardLines(kRecordRows); }

// Takes zero-based coordinates and narrows them to the byte-wide fields of Move. The record prints
// them one higher, so moveOf(2, 0, 2, 1) appears as "3 1 3 2".
Move moveOf(int column1, int row1, int column2, int row2) {
    Move move;
    move.column1 = static_cast<std::uint8_t>(column1);
    move.row1 = static_cast<std::uint8_t>(row1);
    move.column2 = static_cast<std::uint8_t>(column2);
    move.row2 = static_cast<std::uint8_t>(row2);
    return move;
}

TEST_F(GameRecordFile, OneTurnByteForByte) {
    {
        // The inner block closes the record before the file is read; until then its lines may
        // still sit in the buffer.
        GameRecord record;
        record.writeTurnHeader(2, recordBoard());
        record.writeRunTime(12);
        record.writeMove(moveOf(2, 0, 2, 1));
        record.writePoints(3, 6);
    }
    EXPECT_EQ(readRecord(), "Pocet tahu do konce hry: 2\r\n" + recordBoardText() +
                                "Pocitacova inteligence dobehla za 12ms\r\n"
                                "Pocitacova inteligence vratila nasledujici tah: 3 1 3 2\r\n"
                                "Pocet bodu za zvoleny tah: 3, pocet bodu celkem: 6\r\n");
}

TEST_F(GameRecordFile, NumbersInPlainDecimal) {
    {
        GameRecord record;
        record.writeRunTime(0);
        record.writeRunTime(5000);
        record.writeRunTime(INT64_MAX);
        record.writeMove(moveOf(0, 0, 7, 7));
        record.writeMove(moveOf(7, 6, 5, 4));
        record.writePoints(0, 0);
        // The smallest int is written as a subtraction because the literal 2147483648 does not fit
        // in an int.
        record.writePoints(2147483647, -2147483647 - 1);
        record.writeTurnHeader(2147483647, recordBoard());
        record.writeTurnHeader(-5, recordBoard());
    }
    EXPECT_EQ(readRecord(),
              "Pocitacova inteligence dobehla za 0ms\r\n"
              "Pocitacova inteligence dobehla za 5000ms\r\n"
              "Pocitacova inteligence dobehla za 9223372036854775807ms\r\n"
              "Pocitacova inteligence vratila nasledujici tah: 1 1 8 8\r\n"
              "Pocitacova inteligence vratila nasledujici tah: 8 7 6 5\r\n"
              "Pocet bodu za zvoleny tah: 0, pocet bodu celkem: 0\r\n"
              "Pocet bodu za zvoleny tah: 2147483647, pocet bodu celkem: "
              "-2147483648\r\n"
              "Pocet tahu do konce hry: 2147483647\r\n" +
                  recordBoardText() + "Pocet tahu do konce hry: -5\r\n" + recordBoardText());
}

TEST_F(GameRecordFile, ThreeTurnsMakeThirtySixLines) {
    {
        GameRecord record;
        for (int remaining = 3; remaining >= 1; --remaining) {
            record.writeTurnHeader(remaining, recordBoard());
            record.writeRunTime(1);
            record.writeMove(moveOf(0, 0, 0, 1));
            // The running total grows by 3 a turn: 3, 6 and 9 for remaining 3, 2 and 1.
            record.writePoints(3, 3 * (4 - remaining));
        }
    }
    const std::string text = readRecord();
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    // A turn takes 12 lines: one header, eight board rows, and one each for run time, move and
    // points; three turns give 36.
    EXPECT_EQ(lines, 36u);
    EXPECT_EQ(text.find("Pocet tahu do konce hry: 3\r\n"), 0u);
    EXPECT_LT(text.find("Pocet tahu do konce hry: 2\r\n"),
              text.find("Pocet tahu do konce hry: 1\r\n"));
}

TEST_F(GameRecordFile, EmptyWhenNothingIsWrittenAndCutsAnOldRecord) {
    {
        // The block closes this stream, so the old text is in the file before the record opens it.
        std::ofstream old("zaznam.txt", std::ios::binary);
        old << "an old record\r\n";
    }
    { GameRecord record; }
    EXPECT_TRUE(std::filesystem::exists("zaznam.txt"));
    EXPECT_EQ(readRecord(), "");
}

TEST_F(GameRecordFile, EverythingWrittenBeforeAFailureIsInTheFile) {
    try {
        // The record lives inside the try block, so unwinding closes it before the handler runs
        // and the file is complete when it is read below.
        GameRecord record;
        record.writeTurnHeader(4, recordBoard());
        record.writeRunTime(7);
        throw RuntimeException("Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!");
    } catch (const RuntimeException&) {
    }
    EXPECT_EQ(readRecord(), "Pocet tahu do konce hry: 4\r\n" + recordBoardText() +
                                "Pocitacova inteligence dobehla za 7ms\r\n");
}

TEST_F(GameRecordFile, NotFlushedBetweenTurns) {
    // The lines reach the file through the stream's buffer, at the latest when
    // the record is closed; a turn is not pushed out on its own.
    std::optional<GameRecord> record(std::in_place);
    record->writeTurnHeader(1, recordBoard());
    record->writeRunTime(3);
    EXPECT_EQ(readRecord(), "");
    // Destroying the record is what writes the buffer out; the optional lets the test do that at a
    // chosen point.
    record.reset();
    EXPECT_EQ(readRecord().size(), 28u + 80u + 39u);
}

// A signal that ends the judge while lines still sit in the record's buffer
// first has them written out; one the judge was started to ignore stays
// ignored.
TEST_F(GameRecordFile, EndingSignalWritesTheBufferedLinesFirst) {
    const std::string lines = "Pocet tahu do konce hry: 4\r\n" + recordBoardText() +
                              "Pocitacova inteligence dobehla za 7ms\r\n";
    // The file stays between rounds, so each child's record has to cut the text of the previous
    // one for the comparison to hold.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        const pid_t child = test_support::startChildProcess([signal] {
            const rlimit noCore{0, 0};  // SIGQUIT would dump one
            setrlimit(RLIMIT_CORE, &noCore);
            GameRecord record;
            record.writeTurnHeader(4, recordBoard());
            record.writeRunTime(7);
            // With the signal's default action the child ends here. Should raise return, the child
            // would exit with 0 and the WIFSIGNALED check would fail.
            std::raise(signal);
            return 0;
        });
        const int status = test_support::waitForChildProcess(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(readRecord(), lines) << signal;
    }
    const pid_t ignoring = test_support::startChildProcess([] {
        // Must come before the record is made: it stands for a judge that was started with the
        // signal already ignored.
        std::signal(SIGHUP, SIG_IGN);
        GameRecord record;
        record.writeRunTime(7);
        std::raise(SIGHUP);
        // Reached only if the ignored signal did not end the child; the parent looks for this exit
        // status.
        return 3;
    });
    const int status = test_support::waitForChildProcess(ignoring);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readRecord(), "Pocitacova inteligence dobehla za 7ms\r\n");
}

// Closing the record gives the signals back their former actions.
TEST_F(GameRecordFile, SignalActionsRestoredOnClose) {
    { GameRecord record; }
    struct sigaction action {};
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        // A null new action makes sigaction only report the current one, so the check changes
        // nothing.
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(GameRecordFile, NeverWrittenThroughALinkOrPipe) {
    // A link left at the name by the player of an earlier game is not
    // followed, and a named pipe neither blocks the judge nor is written.
    namespace fs = std::filesystem;
    fs::create_directory("jinde");
    writeFile("jinde/cil.txt", "cizi");
    // The unary plus turns each lambda into a plain function pointer, which gives the list a
    // single element type.
    const auto leftovers = {+[] { fs::create_symlink("jinde/cil.txt", "zaznam.txt"); },
                            +[] { fs::create_symlink("jinde/nikde.txt", "zaznam.txt"); },
                            +[] { ASSERT_EQ(mkfifo("zaznam.txt", 0666), 0); }};
    for (const auto plant : leftovers) {
        plant();
        try {
            GameRecord record;
            ADD_FAILURE() << "opened";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "Nelze otevrit soubor zaznam.txt pro zapis!");
        }
        EXPECT_EQ(readFile("jinde/cil.txt"), "cizi");
        // Opening the dangling link for writing in the ordinary way would have created this file.
        EXPECT_FALSE(fs::exists("jinde/nikde.txt"));
        // Removes the link or pipe itself, not what a link leads to, so the name is free for the
        // next round.
        fs::remove("zaznam.txt");
    }
}

TEST_F(GameRecordFile, RecordThatCannotBeOpened) {
    // A directory at the name makes opening for writing fail even for root.
    std::filesystem::create_directory("zaznam.txt");
    try {
        GameRecord record;
        ADD_FAILURE() << "opened";
    } catch (const RuntimeException& error) {
        EXPECT_STREQ(error.what(), "Nelze otevrit soubor zaznam.txt pro zapis!");
    }
}

}  // namespace
}  // namespace glimmo
