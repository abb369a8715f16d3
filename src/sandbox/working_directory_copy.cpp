#include "sandbox/working_directory_copy.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

namespace {

constexpr std::uint64_t kPageBytes = 4096;  // a tmpfs file takes whole pages
constexpr mode_t kExecutableBits = S_IXUSR | S_IXGRP | S_IXOTH;

std::uint64_t pagesOf(std::uint64_t bytes) {
    return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

}  // namespace

std::optional<WorkingDirectoryCopy> WorkingDirectoryCopy::scan(
    int directory, std::vector<std::string> privateNames, std::uint64_t maxBytes,
    std::string& why) {
    WorkingDirectoryCopy copy(directory, std::move(privateNames), maxBytes);
    std::uint64_t total = 0;
    if (!copy.listDirectory(directory, "", total, why)) {
        return std::nullopt;
    }
    return copy;
}

bool WorkingDirectoryCopy::listDirectory(int directory, const std::string& prefix,
                                         std::uint64_t& total, std::string& why) {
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
            const FileDescriptor inner = openDirectoryAt(directory, name.c_str());
            if (!inner.valid()) {
                continue;
            }
            entries_.push_back({EntryKind::kDirectory, path});
            if (!listDirectory(inner.get(), path + "/", total, why)) {
                return false;
            }
        } else if (S_ISREG(status.st_mode)) {
            total += pagesOf(static_cast<std::uint64_t>(status.st_size));
            entries_.push_back({(status.st_mode & kExecutableBits) != 0 ? EntryKind::kExecutable
                                                                        : EntryKind::kFile,
                                path});
            copiedFiles_.insert(path);
        }
        if (total > maxBytes_ || entries_.size() > kMaxEntries) {
            why = "the working directory holds more than the disk limit";
            return false;
        }
    }
    return true;
}

bool WorkingDirectoryCopy::isPrivate(std::string_view path) const {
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
        const FileDescriptor parent = openParentOf(directory_, entry.path, leaf);
        struct stat status {};
        const FileDescriptor file = parent.valid()
                                        ? openRegularForReading(parent.get(), leaf.c_str(), status)
                                        : FileDescriptor();
        if (!file.valid()) {
            continue;  // gone meanwhile: it is simply not there inside
        }
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (!process::writeAll(descriptor, encodeHeader({entry.kind, entry.path, size})) ||
            !copyBytes(file.get(), descriptor, size)) {
            return false;
        }
    }
    return process::writeAll(descriptor, encodeHeader({EntryKind::kEnd, "", 0}));
}

std::uint64_t WorkingDirectoryCopy::maxArchiveBytes() const {
    return maxBytes_ + kMaxEntries * (kFixedHeaderBytes + kMaxPathBytes);
}

bool WorkingDirectoryCopy::applyChanges(std::string_view archive) const {
    std::vector<std::pair<EntryHeader, std::string_view>> entries;
    for (;;) {
        std::string_view bytes;
        auto entry = takeEntry(archive, bytes, maxBytes_);
        if (!entry || entries.size() > kMaxEntries) {
            return false;
        }
        if (entry->kind == EntryKind::kEnd) {
            if (!archive.empty()) {
                return false;
            }
            break;
        }
        entries.emplace_back(std::move(*entry), bytes);
    }
    for (const auto& [entry, bytes] : entries) {
        if (!isPrivate(entry.path)) {
            applyEntry(entry, bytes);
        }
    }
    return true;
}

void WorkingDirectoryCopy::applyEntry(const EntryHeader& entry, std::string_view bytes) const {
    std::string leaf;
    const FileDescriptor parent = openParentOf(directory_, entry.path, leaf);
    if (!parent.valid()) {
        return;
    }
    switch (entry.kind) {
        case EntryKind::kDirectory:
            mkdirat(parent.get(), leaf.c_str(), 0755);
            return;
        case EntryKind::kRemoval: {
            struct stat status {};
            if (copiedFiles_.count(entry.path) != 0 &&
                fstatat(parent.get(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode)) {
                unlinkat(parent.get(), leaf.c_str(), 0);
            }
            return;
        }
        case EntryKind::kFile:
        case EntryKind::kExecutable: {
            const mode_t mode = entry.kind == EntryKind::kExecutable ? 0755 : 0644;
            const FileDescriptor file = openRegularForWriting(parent.get(), leaf.c_str(), mode);
            struct stat status {};
            if (file.valid() && process::writeAll(file.get(), bytes) &&
                fstat(file.get(), &status) == 0 &&
                ((status.st_mode & kExecutableBits) != 0) != (mode == 0755)) {
                fchmod(file.get(), (status.st_mode & 07777) ^ kExecutableBits);
            }
            return;
        }
        case EntryKind::kEnd:
            return;
    }
}

}  // namespace glimmo::sandbox
