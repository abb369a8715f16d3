// A game file whose first refill line is gigabytes long, fed through a named
// pipe: the judge reads and checks the whole line, reports the first bad byte
// at its true position, and its memory stays small.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process/all_bytes.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

// Forks two children joined by a named pipe: one writes a board and a huge refill line, the other
// becomes the judge and reads them as its game file. The data is never stored on disk or held
// whole in memory. The parent waits for both, then checks the judge's summary and peak memory.
constexpr std::uint64_t kLineBytes = GLIMMO_HUGE_LINE_BYTES;
// The line's length includes its newline. For 1000 bytes there are 992 digits, the 'x' at 993, six
// more digits and the newline at 1000.
constexpr std::uint64_t kBadPosition = kLineBytes - 7;  // 1-based
constexpr long kMaxResidentKib = 64 * 1024;

const std::string kBoard =
    "12341234\n23412341\n34166412\n41234123\n12341234\n23512341\n34523412\n41254123\n";

// Writes the board and the refill line (colour digits, one 'x') into the pipe.
int writeGame(const std::string& pipePath) {
    // If the judge stops reading early, a write then fails and ends the loop instead of killing
    // the writer.
    signal(SIGPIPE, SIG_IGN);
    const int pipe = open(pipePath.c_str(), O_WRONLY);
    if (pipe < 0) {
        return 1;
    }
    fcntl(pipe, F_SETPIPE_SZ, 1 << 20);
    std::string block;
    // Whole groups of six, 1048578 bytes in all, keep the digit pattern unbroken from block to
    // block.
    while (block.size() < (1u << 20)) {
        block += "123456";
    }
    const auto writeAll = [pipe](const char* bytes, std::size_t count) {
        return process::writeAll(pipe, std::string_view(bytes, count));
    };
    writeAll(kBoard.data(), kBoard.size());
    std::uint64_t left = kBadPosition - 1;
    while (left > 0) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (!writeAll(block.data(), count)) {
            return 0;
        }
        left -= count;
    }
    const std::string tail = "x123456\n";
    writeAll(tail.data(), tail.size());
    close(pipe);
    return 0;
}

class HugeRefillLine : public ScratchDirectoryTest {};

TEST_F(HugeRefillLine, ReadToItsEndInBoundedMemory) {
    ASSERT_EQ(mkfifo("game.txt", 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        _exit(writeGame("game.txt"));
    }
    // Both children must exist before either is waited for, since opening a pipe for writing
    // blocks until a reader opens it.
    const pid_t judge = fork();
    if (judge == 0) {
        const int out = open("summary.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        std::vector<std::string> words;
        if (std::string(GLIMMO_JUDGE_EMULATOR).size() > 0) {
            words.emplace_back(GLIMMO_JUDGE_EMULATOR);
        }
        words.insert(words.end(), {GLIMMO_JUDGE_PATH, "game.txt", "1", "true"});
        std::vector<char*> argv;
        // Pointers are taken only once words is complete, because growing it could move the
        // strings.
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the judge's own usage, apart from the writer's; Linux gives ru_maxrss in KiB.
    ASSERT_EQ(wait4(judge, &status, 0, &usage), judge);
    int writerStatus = 0;
    waitpid(writer, &writerStatus, 0);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(test_support::readFile("summary.txt"),
              "Hra byla ukoncena z duvodu chyby: Sloupec " + std::to_string(kBadPosition) +
                  " radku 1 popisu doplnovacich kamenu obsahuje neplatny znak 'x'!\n"
                  "Pocet uspesne odehranych tahu: 0\n"
                  "Pocet ziskanych bodu: 0\n");
    EXPECT_LT(usage.ru_maxrss, kMaxResidentKib);
}

}  // namespace
}  // namespace glimmo
