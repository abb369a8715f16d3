#pragma once

// The host's side of the sandbox's working directory, which inside is a
// tmpfs of bounded size: what is copied in before the command runs, and the
// changes copied back after it. Only regular files and directories travel;
// links, FIFOs, sockets and devices on the host are neither read nor touched,
// and the private names at the top are neither copied in nor changed.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/archive.h"

namespace glimmo::sandbox {

class WorkingDirectoryCopy {
public:
    // Lists what is to be copied in from `directory` (a descriptor the copy
    // keeps using, not owning it). Nothing, with the reason in `why`, when it
    // holds more than `maxBytes`.
    static std::optional<WorkingDirectoryCopy> scan(int directory,
                                                    std::vector<std::string> privateNames,
                                                    std::uint64_t maxBytes, std::string& why);

    // Writes the archive of the listed entries on `descriptor`; false when it
    // could not be written whole.
    bool writeArchive(int descriptor) const;

    // Applies the changes in `archive`, the sandbox's answer: nothing when it
    // is malformed, otherwise each entry in turn, those under a private name
    // left out, a removal only of a file that was copied in and is still a
    // regular file. False when nothing was applied.
    bool applyChanges(std::string_view archive) const;

    // The most bytes an answer may take: the files, bounded like the
    // directory, and the headers of a bounded number of entries.
    std::uint64_t maxArchiveBytes() const;

private:
    struct Entry {
        EntryKind kind;
        std::string path;
    };

    WorkingDirectoryCopy(int directory, std::vector<std::string> privateNames,
                         std::uint64_t maxBytes)
        : directory_(directory), privateNames_(std::move(privateNames)), maxBytes_(maxBytes) {}

    bool listDirectory(int directory, const std::string& prefix, std::uint64_t& total,
                       std::string& why);
    bool isPrivate(std::string_view path) const;
    void applyEntry(const EntryHeader& entry, std::string_view bytes) const;

    int directory_;
    std::vector<std::string> privateNames_;
    std::uint64_t maxBytes_;
    std::vector<Entry> entries_;
    std::set<std::string> copiedFiles_;
};

}  // namespace glimmo::sandbox
