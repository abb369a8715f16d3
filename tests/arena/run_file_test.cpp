// What the arena reads back from a run directory, and what it keeps of the
// judge's output streams.

#include "arena/run_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arena/judge_summary.h"
#include "arena/kept_output.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

namespace fs = std::filesystem;

using RunFileTest = ScratchDirectoryTest;

// Each case makes zaznam.txt in another way and reads it with a limit of 100 bytes. The fifo has
// no writer, so a reader that waited for one would hang here instead of failing.
TEST_F(RunFileTest, OnlyARegularFileIsReadAndNeverThroughALink) {
    fs::create_directories("run");
    fs::create_directories("other");
    // A real, readable file behind the link: reading through it would succeed, so the refusal must
    // come from the link itself.
    writeFile("other/zaznam.txt", "someone else's record\n");
    struct Case {
        std::string name;
        std::string make;     // shell commands run in run/ to make zaznam.txt
        std::string problem;  // "" when it is read
    };
    const std::vector<Case> cases = {
        {"regular", "printf 'mine\\n' > zaznam.txt", ""},
        {"link to another run", "ln -s ../other/zaznam.txt zaznam.txt", "is a symbolic link"},
        {"dangling link", "ln -s nowhere zaznam.txt", "is a symbolic link"},
        {"fifo nobody writes", "mkfifo zaznam.txt", "is not a regular file"},
        {"directory", "mkdir zaznam.txt", "is not a regular file"},
        {"missing", "true", "cannot be opened"},
        {"too large", "head -c 101 /dev/zero > zaznam.txt", "is larger than 100 bytes"},
    };
    for (const auto& c : cases) {
        // Removes whatever the last case left, a directory as well as a file; a link is removed
        // itself and its target stays.
        fs::remove_all("run/zaznam.txt");
        ASSERT_EQ(std::system(("cd run && " + c.make).c_str()), 0) << c.name;
        const RunFileRead read = readRunFile((directory() / "run").string(), "zaznam.txt", 100);
        if (c.problem.empty()) {
            ASSERT_TRUE(read.bytes.has_value()) << c.name << ": " << read.problem;
            EXPECT_EQ(*read.bytes, "mine\n");
        } else {
            EXPECT_FALSE(read.bytes.has_value()) << c.name;
            // The problem begins with the file's name, so that it can be understood without the
            // path of the run.
            EXPECT_EQ(read.problem.rfind("zaznam.txt " + c.problem, 0), 0u)
                << c.name << ": " << read.problem;
        }
    }
    // A run directory replaced by a link is not entered.
    fs::rename("run", "moved");
    // Now run/zaznam.txt leads to a regular file of 22 bytes, well within the limit; only the link
    // in place of the directory can be the reason it is not read.
    fs::create_directory_symlink("other", "run");
    const RunFileRead read = readRunFile((directory() / "run").string(), "zaznam.txt", 100);
    EXPECT_FALSE(read.bytes.has_value()) << read.problem;
}

// The pieces make "abcdefghijk", 11 bytes. The head is full after the "e" of "efghij" and ignores
// the rest; the tail drops from the front and ends with the last five.
TEST(KeptOutputTest, TheHeadOrTheTailWithinTheLimit) {
    KeptOutput head(KeptOutput::Keep::Head, 5);
    KeptOutput tail(KeptOutput::Keep::Tail, 5);
    for (const std::string part : {"ab", "cd", "", "efghij", "k"}) {
        head.append(part);
        tail.append(part);
    }
    EXPECT_EQ(head.text(), "abcde");
    EXPECT_EQ(tail.text(), "ghijk");
    // One piece longer than the limit pushes out all that was kept, and its own front as well.
    tail.append("0123456789");
    EXPECT_EQ(tail.text(), "56789");
}

TEST(KeptOutputTest, TheSummaryIsFoundInTheKeptTailOfALongOutput) {
    int ends[2];
    // The same thread fills and empties the pipe, so neither end may block: a write to a full pipe
    // would wait for a reader that never gets its turn.
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    const std::string summary =
        "Hra byla ukoncena po vycerpani poctu tahu.\nPocet uspesne odehranych tahu: 7\n"
        "Pocet ziskanych bodu: 21\n";
    // A player's chatter, more than both the kept tail and the pipe hold at once.
    const std::string chatter(3 * kKeptOutputLimit + 17, 'x');
    const std::string all = chatter + "\nHra byla ukoncena po vycerpani poctu tahu.\n" + summary;
    KeptOutput kept(KeptOutput::Keep::Tail, kKeptOutputLimit);
    std::size_t written = 0;
    bool ended = false;
    while (!ended) {
        if (written < all.size()) {
            // A full pipe gives -1, counted as nothing written; draining makes room and the next
            // pass goes on from the same place.
            const ssize_t put = write(ends[1], all.data() + written, all.size() - written);
            written += put > 0 ? static_cast<std::size_t>(put) : 0;
            if (written == all.size()) {
                // Closing the write end is what lets the reader see the end of the output; left
                // open, the loop would not finish.
                close(ends[1]);
            }
        }
        ended = drainInto(ends[0], kept);
    }
    close(ends[0]);
    // The output is over three times the limit, so the tail must be exactly full.
    EXPECT_EQ(kept.text().size(), kKeptOutputLimit);
    const auto parsed = parseJudgeSummary(kept.text());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->moves, 7);
    EXPECT_EQ(parsed->points, 21);
    EXPECT_EQ(parsed->kind, record::GameEnd::MovesUsedUp);
}

}  // namespace
}  // namespace glimmo::arena
