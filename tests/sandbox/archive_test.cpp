/*
 * Pins down the byte format of a sandbox's archive: which paths an entry may name, that takeEntry
 * reads back what encodeHeader wrote, and which archives it refuses. The tests join encoded
 * headers with content bytes, then read them through takeEntry, which moves one view past each
 * entry and hands out the contents in another. Its last argument, 100 here, bounds the size of an
 * entry.
 */
#include "sandbox/archive.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmo::sandbox {
namespace {

TEST(Archive, SafePaths) {
    // A component of 255 bytes passes and one of 256 does not. The path with a zero byte is built
    // with its length, 3, because without it the string would end at the zero and the case would
    // test a plain "a".
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"vystup.txt", true},
        {"a/b/c", true},
        {".hidden", true},
        {"..dots", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/../b", false},
        {"a/./b", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {std::string(2049, 'n').replace(255, 1, "/").replace(511, 1, "/").replace(767, 1, "/") +
             std::string(2049, 'n'),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSafePath(c.path), c.safe) << c.path;
    }
}

TEST(Archive, EntriesReadBackAsWritten) {
    std::string archive = encodeHeader({EntryKind::kDirectory, "d", 0}) +
                          encodeHeader({EntryKind::kExecutable, "d/run", 3}) + "abc" +
                          encodeHeader({EntryKind::kRemoval, "gone", 0}) +
                          encodeHeader({EntryKind::kEnd, "", 0});
    std::string_view rest = archive;
    std::string_view bytes;
    const EntryKind kinds[] = {EntryKind::kDirectory, EntryKind::kExecutable, EntryKind::kRemoval,
                               EntryKind::kEnd};
    const char* paths[] = {"d", "d/run", "gone", ""};
    for (int i = 0; i < 4; ++i) {
        const auto entry = takeEntry(rest, bytes, 100);
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->kind, kinds[i]);
        EXPECT_EQ(entry->path, paths[i]);
        // Only entry 1 has contents; the removal after it must set bytes back to empty, not leave
        // "abc" there.
        EXPECT_EQ(bytes, i == 1 ? "abc" : "");
    }
    EXPECT_TRUE(rest.empty());
}

// What comes back from inside the sandbox is hostile: every malformed entry
// is refused.
TEST(Archive, MalformedEntriesRefused) {
    const std::string file = encodeHeader({EntryKind::kFile, "f", 4}) + "data";
    std::string unknownKind = file;
    unknownKind[0] = 'Z';
    // Both declared bytes are present, so the refusal comes from the removal having contents, not
    // from a cut. The 101 bytes of the last case are complete for the same reason.
    std::string removalWithBytes = encodeHeader({EntryKind::kRemoval, "r", 2}) + "xx";
    const struct {
        const char* what;
        std::string archive;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", file.substr(0, 7)},
        {"cut in the bytes", file.substr(0, file.size() - 1)},
        {"unknown kind", unknownKind},
        {"climbing path", encodeHeader({EntryKind::kFile, "../f", 0})},
        {"absolute path", encodeHeader({EntryKind::kDirectory, "/tmp", 0})},
        {"no path", encodeHeader({EntryKind::kFile, "", 0})},
        {"bytes on a removal", removalWithBytes},
        {"beyond the size bound",
         encodeHeader({EntryKind::kFile, "f", 101}) + std::string(101, 'x')},
    };
    for (const auto& c : cases) {
        std::string_view rest = c.archive;
        std::string_view bytes;
        EXPECT_FALSE(takeEntry(rest, bytes, 100)) << c.what;
    }
}

}  // namespace
}  // namespace glimmo::sandbox
