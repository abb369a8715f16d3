/*
 * Removes trees that are awkward to remove and checks both that they are gone and that nothing
 * around them was touched. One test takes a chain of 1000 directories under a lowered descriptor
 * limit, the other a table of files, links, missing paths and nested directories. Both keep a file
 * in a directory that links point to, which would vanish if a link were followed.
 */
#include "sandbox/remove_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "sandbox/file_descriptors.h"
#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

// A chain of `depth` directories named d under `top`, each holding a file,
// made one level at a time (its path may be longer than a path may be).
void makeChain(const std::string& top, int depth) {
    fs::create_directory(top);
    process::FileDescriptor current(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 1; level <= depth; ++level) {
        // Made relative to the open directory, so the path passed is one name long at any depth. A
        // failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0) << level;
        current = openDirectoryAt(current.get(), "d");
        ASSERT_TRUE(current.valid()) << level;
        const process::FileDescriptor file(
            openat(current.get(), "level.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.valid());
    }
}

// The iterator's own descriptor is counted too, in each call alike, so two counts can still be
// compared.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// The soft limit on descriptors lowered for the case's length.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t most) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit goes down, since a process without privileges may raise it again up
        // to the hard one.
        lowered.rlim_cur = most;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

using RemoveTreeTest = ScratchDirectoryTest;

TEST_F(RemoveTreeTest, ChainFarDeeperThanTheDescriptorLimit) {
    makeChain("tree", 1000);
    fs::create_directory("outside");
    writeFile("outside/kept", "kept\n");
    // The target is resolved from tree/d/d, so three steps up lead to the scratch directory and
    // its outside.
    ASSERT_EQ(symlink("../../../outside", "tree/d/d/link"), 0);
    const std::size_t before = openDescriptors();
    {
        // Eight more than were counted, against 1000 levels: a walk that kept a descriptor open
        // for each level would run out. The block ends before the checks, which need descriptors
        // themselves.
        const DescriptorLimit limit(before + 8);
        EXPECT_TRUE(removeTree("tree")) << std::strerror(errno);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status("tree")));
    EXPECT_EQ(readFile("outside/kept"), "kept\n");
}

TEST_F(RemoveTreeTest, WhatIsRemovedAndWhatIsNot) {
    fs::create_directory("outside");
    writeFile("outside/kept", "kept\n");
    const struct {
        const char* what;
        // Called in the loop just before the removal, so each case finds what the earlier ones
        // left, above all the outside directory.
        void (*make)();
        std::string path;
    } cases[] = {
        {"missing", [] {}, "missing"},
        {"missing with what would hold it", [] {}, "none/missing"},
        {"a file", [] { test_support::writeFile("file", "x"); }, "file"},
        {"a link to a directory", [] { fs::create_directory_symlink("outside", "link"); }, "link"},
        {"a directory named with a trailing slash",
         [] {
             fs::create_directories("tree/a/b");
             test_support::writeFile("tree/a/b/c", "x");
             fs::create_directory_symlink("../../outside", "tree/a/link");
             ASSERT_EQ(mkfifo("tree/fifo", 0600), 0);
         },
         "tree/"},
        {"a nested path", [] { fs::create_directories("top/inner/leaf"); }, "top/inner"},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_TRUE(removeTree(c.path)) << c.what;
        // symlink_status looks at the link itself; a link left dangling would otherwise pass for
        // removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.path))) << c.what;
        EXPECT_EQ(readFile("outside/kept"), "kept\n") << c.what;
    }
    // Only top/inner was asked for, so its parent has to remain.
    EXPECT_TRUE(fs::is_directory("top"));
    EXPECT_FALSE(removeTree("."));
}

}  // namespace
}  // namespace glimmo::sandbox
