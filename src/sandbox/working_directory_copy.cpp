/*
 * Carries the working directory into the sandbox and its changes back. scan walks the tree once
 * and records paths and kinds, holding no file open; writeArchive later reopens each recorded path
 * and streams it, so it copes with files that vanish in between. applyChanges hands the sandbox's
 * answer to a ChangeApplier, which can ask this object which names are private and which files
 * were copied in. The directory descriptor must stay open throughout.
 */
#include "sandbox/working_directory_copy.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "sandbox/change_applier.h"
#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

namespace {

constexpr std::uint64_t kPageBytes = 4096;  // a tmpfs file takes whole pages
constexpr mode_t kExecutableBits = S_IXUSR | S_IXGRP | S_IXOTH;

std::uint64_t pagesOf(std::uint64_t bytes) {
    // Rounds up to whole pages: 1 byte counts as 4096, 4097 as 8192, and 0 stays 0.
    return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

}  // namespace

std::optional<WorkingDirectoryCopy> WorkingDirectoryCopy::scan(
    int directory, std::vector<std::string> privateNames, std::uint64_t maxBytes,
    std::string& why) {
    WorkingDirectoryCopy copy(directory, std::move(privateNames), maxBytes);
    std::uint64_t total = 0;
    if (!copy.listDirectory(directory, "", 1, total, why)) {
        return std::nullopt;
    }
    return copy;
}

// `depth`: the components of the paths of the entries in `directory`.
bool WorkingDirectoryCopy::listDirectory(int directory, const std::string& prefix,
                                         std::size_t depth, std::uint64_t& total,
                                         std::string& why) {
    for (const std::string& name : namesIn(directory)) {
        const std::string path = prefix + name;
        if (isPrivate(path) || !isSafePath(path)) {
            continue;
        }
        struct stat status {};
        if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const process::FileDescriptor inner = openDirectoryAt(directory, name.c_str());
            if (!inner.valid()) {
                continue;
            }
            // A directory is recorded before its contents, so the archive names each parent ahead
            // of its children. At kMaxDepth the directory itself is still recorded, but not what
            // it holds.
            entries_.push_back({EntryKind::kDirectory, path});
            if (depth < kMaxDepth &&
                !listDirectory(inner.get(), path + "/", depth + 1, total, why)) {
                return false;
            }
        } else if (S_ISREG(status.st_mode)) {
            // The size is counted as the tmpfs will charge it, so many tiny files can reach the
            // limit though their bytes add up to little.
            total += pagesOf(static_cast<std::uint64_t>(status.st_size));
            entries_.push_back({(status.st_mode & kExecutableBits) != 0 ? EntryKind::kExecutable
                                                                        : EntryKind::kFile,
                                path});
            copiedFiles_.insert(path);
        }
        // Checked after each entry, so the walk stops soon after passing a bound. Directories add
        // nothing to the total but count as entries.
        if (total > maxBytes_ || entries_.size() > kMaxEntries) {
            why = "the working directory holds more than the disk limit";
            return false;
        }
    }
    return true;
}

bool WorkingDirectoryCopy::isPrivate(std::string_view path) const {
    // Only the first component counts: with "a" private, "a" and "a/b" are private, "b/a" is not.
    // A path without a slash is compared whole, as find then returns npos.
    const std::string_view top = path.substr(0, path.find('/'));
    return std::find(privateNames_.begin(), privateNames_.end(), top) != privateNames_.end();
}

bool WorkingDirectoryCopy::writeArchive(int descriptor) const {
    for (const Entry& entry : entries_) {
        if (entry.kind == EntryKind::kDirectory) {
            if (!process::writeAll(descriptor, encodeHeader({entry.kind, entry.path, 0}))) {
                return false;
            }
            continue;
        }
        std::string leaf;
        const process::FileDescriptor parent = openParentOf(directory_, entry.path, leaf);
        struct stat status {};
        const process::FileDescriptor file =
            parent.valid() ? openRegularForReading(parent.get(), leaf.c_str(), status)
                           : process::FileDescriptor();
        if (!file.valid()) {
            continue;  // gone meanwhile: it is simply not there inside
        }
        // The size comes from the file as opened now, not from the scan, because the header must
        // announce exactly the number of bytes that follow it.
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (!process::writeAll(descriptor, encodeHeader({entry.kind, entry.path, size})) ||
            !process::copyBytes(file.get(), descriptor, size)) {
            return false;
        }
    }
    // The end entry is written even when nothing was listed, and marks the archive as complete.
    return process::writeAll(descriptor, encodeHeader({EntryKind::kEnd, "", 0}));
}

bool WorkingDirectoryCopy::applyChanges(std::string_view archive,
                                        const std::function<void(const std::string&)>& say) const {
    ChangeApplier applier(*this, say);
    applier.take(archive);
    return applier.finish();
}

}  // namespace glimmo::sandbox
