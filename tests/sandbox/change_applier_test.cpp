/*
 * Feeds hand-built answers of a sandbox to a ChangeApplier and checks what then lies in the
 * directory work, what the applier said, and whether it ended well. Each test joins encoded
 * entries into one string, scans work into a WorkingDirectoryCopy, and passes both to apply, which
 * cuts the string into pieces and collects the applier's lines in said_. Some tests stop the copy
 * back midway, at the disk limit or at a fault; in others it leaves out single entries and still
 * succeeds. Tests that run several cases in one directory must clear what the case before left
 * there.
 */
#include "sandbox/change_applier.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sandbox/file_descriptors.h"
#include "sandbox/working_directory_copy.h"
#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

// The size in the header comes from the bytes, so an entry built here is whole; the fault cases
// cut it short or encode a header alone.
std::string file(const std::string& path, const std::string& bytes,
                 EntryKind kind = EntryKind::kFile) {
    return encodeHeader({kind, path, bytes.size()}) + bytes;
}
std::string directoryEntry(const std::string& path) {
    return encodeHeader({EntryKind::kDirectory, path, 0});
}
std::string removal(const std::string& path) {
    return encodeHeader({EntryKind::kRemoval, path, 0});
}
std::string end() { return encodeHeader({EntryKind::kEnd, "", 0}); }

// Bytes that differ from place to place, so that a misplaced chunk shows.
std::string patterned(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The term i * 7 alone repeats every 256 bytes, which would hide a chunk misplaced by a
        // multiple of 256. Adding i / 251 breaks that: byte 0 is seed, while byte 256 is seed +
        // 1792 + 1, which is seed + 1 once cut to eight bits.
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    }
    return bytes;
}

constexpr std::uint64_t kMib = 1024 * 1024;

class ChangeApplierTest : public ScratchDirectoryTest {
protected:
    // The base's SetUp must come first, as the paths here are relative to the scratch directory.
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        fs::create_directory("work");
        writeFile("work/copied", "copied\n");
        writeFile("work/record", "record\n");
        root_ = process::FileDescriptor(open("work", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // Describes work as it is now, so a test that resets files calls this after the reset.
    // maxBytes is also the limit that the applier holds the answer to.
    WorkingDirectoryCopy scan(std::uint64_t maxBytes = 8 * kMib) {
        std::string why;
        auto copy = WorkingDirectoryCopy::scan(root_.get(), {"record"}, maxBytes, why);
        EXPECT_TRUE(copy) << why;
        return std::move(*copy);
    }

    // Applies `answer` in pieces of `piece` bytes; whether it ended well.
    bool apply(const WorkingDirectoryCopy& copy, const std::string& answer,
               std::size_t piece = 4096) {
        ChangeApplier applier(copy, [this](const std::string& line) { said_.push_back(line); });
        for (std::size_t at = 0; at < answer.size(); at += piece) {
            // Once take refuses a piece nothing more is fed, but finish is still called: it gives
            // the result, and only there can an answer that merely broke off be told from a whole
            // one.
            if (!applier.take(std::string_view(answer).substr(at, piece))) {
                break;
            }
        }
        return applier.finish();
    }

    static bool exists(const std::string& path) {
        // symlink_status does not follow links, so a dangling link counts as existing too.
        return fs::exists(fs::symlink_status("work/" + path));
    }

    // Grows over every call of apply in a test; a test that expects lines in several cases clears
    // it before each.
    std::vector<std::string> said_;

private:
    process::FileDescriptor root_;
};

// However the answer is cut into pieces, the same files come out, byte for
// byte: small ones held in memory, big ones in the spool (two in a row).
TEST_F(ChangeApplierTest, PiecesOfAnySize) {
    const std::string big = patterned(200 * 1024 + 3, 'a');
    const std::string bigger = patterned(300 * 1024, 'b');
    const std::string small = patterned(100, 'c');
    const std::string answer = removal("copied") + directoryEntry("d") + file("d/small", small) +
                               file("run", "#!/bin/sh\n", EntryKind::kExecutable) +
                               file("big", big) + file("d/bigger", bigger) + file("empty", "") +
                               end();
    // One byte at a time splits every header, path and content; the whole answer as one piece
    // makes a single take handle all entries. The sizes between let the cuts fall at changing
    // places within entries.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, kFixedHeaderBytes,
                                    std::size_t{4096}, std::size_t{65536 + 3}, answer.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        // The answer removes copied and creates d, so both are put back for the next round. The
        // files run, big and empty stay, so from the second round on the answer meets existing
        // files.
        fs::remove_all("work/d");
        writeFile("work/copied", "copied\n");
        const WorkingDirectoryCopy copy = scan();
        EXPECT_TRUE(apply(copy, answer, piece));
        EXPECT_FALSE(exists("copied"));
        EXPECT_EQ(readFile("work/d/small"), small);
        EXPECT_EQ(readFile("work/big"), big);
        EXPECT_EQ(readFile("work/d/bigger"), bigger);
        EXPECT_EQ(readFile("work/empty"), "");
        EXPECT_EQ(readFile("work/run"), "#!/bin/sh\n");
        EXPECT_NE(fs::status("work/run").permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(said_, std::vector<std::string>{});
    }
}

// The file bytes written count against the limit: the file that would pass it
// is not written, nor anything after it.
TEST_F(ChangeApplierTest, StopsAtTheDiskLimit) {
    const std::string stopped =
        "the copy-back stopped at the disk limit (1 MiB); the rest was not copied back";
    // Reaching the limit exactly is allowed: 512 KiB twice makes 1 MiB and both are written, while
    // one byte more stops at the second file. In that case the third file, of 1 byte, would still
    // fit, but nothing after the stop is written. An empty file passes even when the limit is used
    // up, as after the file of 1 MiB.
    const struct {
        std::vector<std::size_t> sizes;  // files f0, f1, ... each followed by a directory
        std::size_t written;             // how many of them are written
    } cases[] = {
        {{512 * 1024, 512 * 1024}, 2},
        {{512 * 1024, 512 * 1024 + 1, 1}, 1},
        {{kMib, 0, 1}, 2},
        {{kMib + 1}, 0},  // beyond the limit in one file: malformed
        {{600 * 1024, 600 * 1024, 600 * 1024}, 1},
    };
    for (const auto& c : cases) {
        std::string answer;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            answer += file("f" + std::to_string(i), patterned(c.sizes[i], 'x')) +
                      directoryEntry("after" + std::to_string(i));
        }
        answer += end();
        said_.clear();
        // Files of the case before would otherwise pass for written ones: the first case leaves
        // f1, which the second expects to be missing.
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            fs::remove("work/f" + std::to_string(i));
            fs::remove("work/after" + std::to_string(i));
        }
        const bool whole = c.written == c.sizes.size();
        EXPECT_EQ(apply(scan(kMib), answer), whole);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string name = std::to_string(i);
            // What is written is the leading part of the answer, so each directory shares the fate
            // of the file before it.
            EXPECT_EQ(exists("f" + name), i < c.written) << i;
            EXPECT_EQ(exists("after" + name), i < c.written) << i;
        }
        // A single file larger than the limit is refused as malformed, with another message than
        // stopped; StopsAtAFault checks that text, so here one line is enough.
        if (c.sizes.front() > kMib) {
            EXPECT_EQ(said_.size(), 1u);
        } else {
            EXPECT_EQ(said_,
                      whole ? std::vector<std::string>{} : std::vector<std::string>{stopped});
        }
    }
}

// A malformed or broken-off answer stops the copy back: the entries before the
// last whole one are applied, that one and the rest not.
TEST_F(ChangeApplierTest, StopsAtAFault) {
    const std::string malformed =
        "the copy-back stopped at a malformed entry of the sandbox's changes; the rest was not "
        "copied back";
    const std::string brokenOff =
        "the copy-back stopped where the sandbox's changes broke off; the rest was not copied "
        "back";
    const std::string three = file("three", "3\n");
    // A header with no bytes behind it: the declared size alone must cause the refusal, or the
    // case would be reported as broken off instead.
    std::string tooBig = encodeHeader({EntryKind::kFile, "three", 8 * kMib + 1});
    // An entry is applied only once the next header has been read whole and found good. So "two"
    // appears just in the case of cut bytes, where the header of "three" is complete; with a
    // header that is cut, malformed or missing, it is held back. An end entry does not release it
    // either while bytes follow.
    const struct {
        const char* what;
        std::string fault;
        bool twoApplied;
        std::string said;
    } cases[] = {
        {"an unknown kind", "Z" + std::string(12, '\0'), false, malformed},
        {"an unsafe path", file("../three", "3\n"), false, malformed},
        {"a size past the limit", tooBig, false, malformed},
        {"a cut header", three.substr(0, 5), false, brokenOff},
        {"a cut path", three.substr(0, kFixedHeaderBytes + 2), false, brokenOff},
        {"cut bytes", three.substr(0, three.size() - 1), true, brokenOff},
        {"no end", "", false, brokenOff},
        {"bytes after the end", end() + "x", false,
         "the copy-back stopped at bytes after the end of the sandbox's changes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"one", "two", "three"}) {
            fs::remove(std::string("work/") + name);
        }
        said_.clear();
        // Pieces of 3 bytes make the entries and the faults straddle calls of take. "one" is
        // applied in every case, since the good header of "two" follows it.
        EXPECT_FALSE(apply(scan(), file("one", "1\n") + file("two", "2\n") + c.fault, 3));
        EXPECT_EQ(readFile("work/one"), "1\n");
        EXPECT_EQ(exists("two"), c.twoApplied);
        EXPECT_FALSE(exists("three"));
        EXPECT_EQ(said_, std::vector<std::string>{c.said});
    }
}

// Names with control bytes or invalid UTF-8 are not copied back, each named
// in a line of its own; what lies under such a directory goes unsaid.
TEST_F(ChangeApplierTest, UnreadableNames) {
    // The name that is kept has two-byte UTF-8 sequences, which are valid. Its literal is split
    // because the "a" of "and" is a hex digit and would be read as part of the escape before it.
    const std::string answer = file("bad\x1b[31m.txt", "x") + file("two\nlines", "x") +
                               file("byte\xff.txt", "x") + directoryEntry("tab\tdirectory") +
                               file("tab\tdirectory/inside.txt", "x") + directoryEntry("fine") +
                               file("fine/del\x7f", "x") + removal("gone\x01") +
                               file(
                                   "fine/\xc3\xb1"
                                   "and\xc3\xba.txt",
                                   "kept\n") +
                               end();
    // Leaving out a name is no fault: the rest is applied and the result is still true.
    EXPECT_TRUE(apply(scan(), answer));
    const std::string prefix = "not copied back (a name with control bytes or invalid UTF-8): ";
    // Lines come in the order of the entries, each offending byte written as \x and two uppercase
    // hex digits. The removal is named as well, but inside.txt is not, as its directory already
    // was.
    const std::vector<std::string> expected = {
        prefix + "bad\\x1B[31m.txt",  prefix + "two\\x0Alines", prefix + "byte\\xFF.txt",
        prefix + "tab\\x09directory", prefix + "fine/del\\x7F", prefix + "gone\\x01"};
    EXPECT_EQ(said_, expected);
    EXPECT_EQ(readFile("work/fine/\xc3\xb1"
                       "and\xc3\xba.txt"),
              "kept\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator("work")) {
        names.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    // Comparing the whole tree also shows that no refused entry was written under an altered name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"work/copied", "work/fine",
                                               "work/fine/\xc3\xb1"
                                               "and\xc3\xba.txt",
                                               "work/record"}));
}

TEST_F(ChangeApplierTest, NamesSaidUpToABound) {
    std::string answer;
    for (int i = 0; i < 40; ++i) {
        answer += file("bad\x1b" + std::to_string(i), "x");
    }
    EXPECT_TRUE(apply(scan(), answer + end()));
    // 40 bad names give 32 lines that name one each and a last line that stands for the other 8.
    ASSERT_EQ(said_.size(), 33u);
    EXPECT_EQ(said_.back(), "not copied back: more names with control bytes or invalid UTF-8");
}

TEST_F(ChangeApplierTest, DeeperThanTheBoundIsLeftOut) {
    std::string path;
    std::string answer;
    // The directory at each depth holds a file one level deeper, whose text is its own number of
    // components. Going two past the bound leaves five entries too deep, yet a single line is said
    // for them all.
    for (std::size_t depth = 1; depth <= kMaxDepth + 2; ++depth) {
        path += depth == 1 ? "d" : "/d";
        answer += directoryEntry(path) + file(path + "/level.txt", std::to_string(depth + 1));
    }
    EXPECT_TRUE(apply(scan(), answer + end()));
    EXPECT_EQ(said_, std::vector<std::string>{"not copied back: what lies deeper than 64 levels"});
    std::string deepest = "work";
    // Runs 63 times, so deepest has 63 components below work and its level.txt is the 64th, the
    // last allowed. The directory d beside it also has 64 and is made, but stays empty, as
    // whatever it would hold has 65.
    for (std::size_t depth = 1; depth < kMaxDepth; ++depth) {
        deepest += "/d";
    }
    EXPECT_EQ(readFile(deepest + "/level.txt"), "64");  // 64 components
    EXPECT_TRUE(fs::is_directory(deepest + "/d"));
    EXPECT_FALSE(fs::exists(deepest + "/d/level.txt"));
    EXPECT_FALSE(fs::exists(deepest + "/d/d"));
}

}  // namespace
}  // namespace glimmo::sandbox
