// Arbitrary bytes as the sandbox's answer: the archive of its working
// directory's changes, which the host unpacks after every sandboxed run and
// game. The player chooses what goes into it. The working directory holds, as
// a player could have left it, links to a directory and to a file outside it,
// a private file (the judge's record) and a file that was copied in. Whatever
// the bytes, and however they arrive in pieces:
//
// - nothing outside the working directory changes, no link is followed or
//   replaced, the private file stays as it was, and what is there besides the
//   links is regular files and directories;
// - for every archive accepted whole, the tree it leaves, packed again as the
//   host packs a working directory, unpacks into an empty directory to the
//   same tree.
//
// Input layout: 1 byte  the size of the pieces the answer arrives in (1 + the
//                       byte); 1 byte  the disk limit (which counts whole
//                       pages): 8 KiB and this many times 64 bytes more (0:
//                       1 MiB); the rest is the answer.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "process/file_descriptor.h"
#include "sandbox/change_applier.h"
#include "sandbox/working_directory_copy.h"

namespace {

namespace fs = std::filesystem;
using glimmo::fuzz::printable;
using glimmo::sandbox::WorkingDirectoryCopy;

const std::vector<std::string> kPrivateNames = {"zaznam.txt"};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A tree as its paths, each with its kind and bytes ("d" for a directory, "l"
// and its target for a link, "f" or "x" and the bytes for a file).
using Tree = std::map<std::string, std::string>;

Tree treeOf(const fs::path& root, bool withLinksAndPrivate) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().lexically_relative(root).string();
        const fs::file_status status = it->symlink_status();
        const bool isPrivate =
            std::find(kPrivateNames.begin(), kPrivateNames.end(), path) != kPrivateNames.end();
        if (fs::is_symlink(status)) {
            if (withLinksAndPrivate) {
                tree[path] = "l" + fs::read_symlink(it->path()).string();
            }
        } else if (fs::is_directory(status)) {
            tree[path] = "d";
        } else if (fs::is_regular_file(status)) {
            if (!isPrivate || withLinksAndPrivate) {
                const bool executable =
                    (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
                tree[path] = (executable ? "x" : "f") + contents(it->path());
            }
        } else {
            glimmo::fuzz::fail("something other than a file, a directory or a link: " +
                               printable(path));
        }
    }
    return tree;
}

std::string shown(const Tree& tree) {
    std::string text;
    for (const auto& [path, what] : tree) {
        text += printable(path) + " " + printable(what.substr(0, 40)) + "; ";
    }
    return text;
}

class Place {
public:
    Place()
        : root_(fs::temp_directory_path() / ("glimmo_fuzz_archive_" + std::to_string(getpid()))) {}
    ~Place() {
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // The working directory as the player left it, and what lies outside it.
    void prepare() {
        fs::remove_all(root_);
        fs::create_directories(work());
        fs::create_directories(outside());
        std::ofstream(outside() / "target") << "outside\n";
        std::ofstream(work() / "copied") << "copied in\n";
        std::ofstream(work() / "zaznam.txt") << "the record\n";
        fs::create_directory_symlink(outside(), work() / "dir");
        fs::create_symlink(outside() / "target", work() / "file");
        fs::create_directories(again());
    }

    fs::path work() const { return root_ / "work"; }
    fs::path outside() const { return root_ / "outside"; }
    fs::path again() const { return root_ / "again"; }

private:
    fs::path root_;
};

glimmo::process::FileDescriptor openDirectory(const fs::path& path) {
    glimmo::process::FileDescriptor directory(
        open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    GLIMMO_FUZZ_CHECK(directory.valid(), "cannot open " + path.string());
    return directory;
}

WorkingDirectoryCopy scan(int directory, std::uint64_t maxBytes) {
    std::string why;
    auto copy = WorkingDirectoryCopy::scan(directory, kPrivateNames, maxBytes, why);
    GLIMMO_FUZZ_CHECK(copy.has_value(), "cannot scan: " + why);
    return std::move(*copy);
}

// Applies the answer in pieces; whether it was taken whole.
bool apply(const WorkingDirectoryCopy& copy, std::string_view answer, std::size_t piece) {
    glimmo::sandbox::ChangeApplier applier(copy, [](const std::string&) {});
    for (std::size_t at = 0; at < answer.size(); at += piece) {
        if (!applier.take(answer.substr(at, piece))) {
            break;
        }
    }
    return applier.finish();
}

std::string packed(const WorkingDirectoryCopy& copy) {
    const int memory = memfd_create("archive", MFD_CLOEXEC);
    GLIMMO_FUZZ_CHECK(memory >= 0, "memfd_create failed");
    GLIMMO_FUZZ_CHECK(copy.writeArchive(memory), "cannot pack the tree again");
    const off_t size = lseek(memory, 0, SEEK_CUR);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    GLIMMO_FUZZ_CHECK(pread(memory, bytes.data(), bytes.size(), 0) == size,
                      "cannot read the packed tree");
    close(memory);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Place place;
    if (size < 2) {
        return 0;
    }
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::uint64_t maxBytes = data[1] == 0 ? 1 << 20 : 8192 + std::uint64_t{data[1]} * 64;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 2, size - 2);

    place.prepare();
    const Tree outsideBefore = treeOf(place.outside(), true);
    const glimmo::process::FileDescriptor work = openDirectory(place.work());
    const WorkingDirectoryCopy copy = scan(work.get(), maxBytes);
    const bool whole = apply(copy, answer, piece);

    GLIMMO_FUZZ_CHECK(treeOf(place.outside(), true) == outsideBefore, "something outside changed");
    Tree left = treeOf(place.work(), true);
    GLIMMO_FUZZ_CHECK(left["dir"] == "l" + place.outside().string() &&
                          left["file"] == "l" + (place.outside() / "target").string(),
                      "a link was replaced or removed: " + shown(left));
    GLIMMO_FUZZ_CHECK(left["zaznam.txt"] == "fthe record\n",
                      "the private file changed: " + shown(left));
    if (!whole) {
        return 0;
    }

    const glimmo::process::FileDescriptor again = openDirectory(place.again());
    const WorkingDirectoryCopy emptyCopy = scan(again.get(), 1 << 30);
    const std::string repacked = packed(scan(work.get(), 1 << 30));
    GLIMMO_FUZZ_CHECK(apply(emptyCopy, repacked, 4096), "the tree packed again is not taken whole");
    const Tree unpacked = treeOf(place.work(), false);
    const Tree unpackedAgain = treeOf(place.again(), false);
    GLIMMO_FUZZ_CHECK(unpacked == unpackedAgain,
                      "the tree packed again unpacks otherwise: " + shown(unpacked) + "against " +
                          shown(unpackedAgain));
    return 0;
}
