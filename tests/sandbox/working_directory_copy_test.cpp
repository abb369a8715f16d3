/*
 * Tests both directions of the working directory's copy without starting a sandbox. scan takes
 * stock of the directory through a descriptor, writeArchive sends what it found as a row of
 * entries closed by an end entry, and applyChanges takes an answer in the same format and brings
 * it into the directory. The tests build answers by hand, so they can hold entries that must be
 * passed over. The fixture supplies a plain file, a private one, and links to a directory and to a
 * file outside.
 */
#include "sandbox/working_directory_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sandbox/file_descriptors.h"
#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

class WorkingDirectoryCopyTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        fs::create_directory("work");
        fs::create_directory("outside");
        writeFile("outside/target", "outside\n");
        writeFile("work/copied", "copied\n");
        writeFile("work/record", "record\n");
        fs::create_symlink("../outside", "work/link_to_outside");
        fs::create_symlink("../outside/target", "work/file_link");
        root_ = process::FileDescriptor(open("work", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    std::optional<WorkingDirectoryCopy> scan(std::uint64_t maxBytes = 1 << 20) {
        std::string why;
        // "record" is private in each scan. The reason for a refusal is dropped, as the tests only
        // ask whether there was one.
        return WorkingDirectoryCopy::scan(root_.get(), {"record"}, maxBytes, why);
    }

    // The archive `copy` writes, as bytes.
    static std::string archiveOf(const WorkingDirectoryCopy& copy) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        // Written in full before the first read, so the archive has to fit into the pipe's buffer;
        // a larger one would block here.
        EXPECT_TRUE(copy.writeArchive(ends[1]));
        // The loop below sees the end of the data only once no write end is open.
        close(ends[1]);
        std::string bytes;
        char buffer[4096];
        for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        close(ends[0]);
        return bytes;
    }

    // Applies `answer`, keeping what is said in said_.
    bool apply(const WorkingDirectoryCopy& copy, const std::string& answer) {
        return copy.applyChanges(answer,
                                 [this](const std::string& line) { said_.push_back(line); });
    }

    std::vector<std::string> said_;

private:
    process::FileDescriptor root_;
};

TEST_F(WorkingDirectoryCopyTest, OnlyRegularFilesAndDirectoriesGoIn) {
    const auto copy = scan();
    ASSERT_TRUE(copy);
    // The 7 is the length of "copied\n". The private record and both links leave no entry.
    const std::string expected = encodeHeader({EntryKind::kFile, "copied", 7}) + "copied\n" +
                                 encodeHeader({EntryKind::kEnd, "", 0});
    EXPECT_EQ(archiveOf(*copy), expected);
}

TEST_F(WorkingDirectoryCopyTest, RefusedBeyondTheBound) {
    // 10000 bytes take three pages, 12288, and "copied" one, which makes 16384: just the bound
    // accepted below. The private record is not counted, or the sum would be 20480.
    writeFile("work/big", std::string(10000, 'x'));
    EXPECT_FALSE(scan(8192));
    EXPECT_TRUE(scan(4096 * 4));  // whole pages: 4096 for "copied", 12288 for "big"
}

// Hostile answers: nothing is written through a link, over a private name or
// outside the directory; a removal touches only a file that was copied in.
TEST_F(WorkingDirectoryCopyTest, HostileChangesGoNowhere) {
    ASSERT_EQ(mkfifo("work/fifo", 0600), 0);
    const auto copy = scan();
    ASSERT_TRUE(copy);
    const auto file = [](const std::string& path, const std::string& bytes) {
        return encodeHeader({EntryKind::kFile, path, bytes.size()}) + bytes;
    };
    // The harmless changes come last, so they show that an entry passed over neither ends the work
    // nor makes applyChanges fail.
    const std::string answer =
        file("link_to_outside/target", "through a directory link\n") +
        file("file_link", "through a file link\n") + file("record", "forged\n") +
        file("record/inside", "forged\n") + file("fifo", "into a fifo\n") +
        encodeHeader({EntryKind::kRemoval, "file_link", 0}) +
        encodeHeader({EntryKind::kRemoval, "never_copied", 0}) + file("copied", "changed\n") +
        encodeHeader({EntryKind::kDirectory, "new", 0}) + file("new/file", "new\n") +
        encodeHeader({EntryKind::kEnd, "", 0});
    // Made after the scan, so the copy does not know it, and the removal in the answer must leave
    // it alone.
    writeFile("work/never_copied", "made by the host meanwhile\n");
    ASSERT_TRUE(apply(*copy, answer));
    EXPECT_EQ(readFile("outside/target"), "outside\n");
    EXPECT_EQ(readFile("work/record"), "record\n");
    EXPECT_TRUE(fs::is_symlink("work/file_link"));
    EXPECT_TRUE(fs::is_fifo("work/fifo"));
    EXPECT_EQ(readFile("work/never_copied"), "made by the host meanwhile\n");
    EXPECT_EQ(readFile("work/copied"), "changed\n");
    EXPECT_EQ(readFile("work/new/file"), "new\n");
}

TEST_F(WorkingDirectoryCopyTest, MalformedAnswerAppliesNothing) {
    const auto copy = scan();
    ASSERT_TRUE(copy);
    const std::string change = encodeHeader({EntryKind::kFile, "copied", 4}) + "bad\n";
    // The first answer lacks its end entry, the second has bytes where an entry should begin, the
    // third goes on after the end. Each starts with a valid change, so the unchanged file shows
    // that an answer is checked whole before it is applied.
    for (const std::string& answer :
         {change, change + "trailing", change + encodeHeader({EntryKind::kEnd, "", 0}) + "x"}) {
        EXPECT_FALSE(apply(*copy, answer));
        EXPECT_EQ(readFile("work/copied"), "copied\n");
    }
}

// A chain of directories deeper than a process may hold descriptors is
// copied in to kMaxDepth components, the walk holding a bounded number.
TEST_F(WorkingDirectoryCopyTest, DeepChainCopiedInToTheDepthBound) {
    std::string path = "work";
    for (int level = 1; level <= 200; ++level) {
        path += "/d";
        fs::create_directory(path);
        // Holds its own depth: the file in the directory at level 1 is d/level.txt, two
        // components.
        writeFile(path + "/level.txt", std::to_string(level + 1));
    }
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = 100;
    setrlimit(RLIMIT_NOFILE, &lowered);
    const auto copy = scan();
    // Put back before the assertion, which would leave the test with the limit still lowered if
    // the scan had failed.
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(copy);
    std::string archive = archiveOf(*copy);
    std::size_t deepest = 0;
    std::size_t entries = 0;
    // takeEntry moves rest forward past each entry. rest is a view into archive, which must
    // therefore stay unchanged until the loop ends.
    for (std::string_view rest = archive;;) {
        std::string_view bytes;
        const auto entry = takeEntry(rest, bytes, 1 << 20);
        ASSERT_TRUE(entry);
        if (entry->kind == EntryKind::kEnd) {
            break;
        }
        ++entries;
        deepest = std::max(deepest, depthOf(entry->path));
    }
    EXPECT_EQ(deepest, kMaxDepth);
    // The directory at depth 64 is copied without its level file, whose path would have 65
    // components.
    EXPECT_EQ(entries, 1 + 2 * kMaxDepth - 1);  // copied, 64 directories, 63 level files
}

}  // namespace
}  // namespace glimmo::sandbox
