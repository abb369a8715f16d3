#pragma once

// The host's side of the sandbox's working directory, which inside is a
// tmpfs of bounded size: what is copied in before the command runs, and the
// changes copied back after it. Only regular files and directories travel;
// links, FIFOs, sockets and devices on the host are neither read nor touched,
// and the private names at the top are neither copied in nor changed. What
// lies deeper than kMaxDepth components is not copied in, so that the walk
// holds at most that many descriptors.

#include <cstdint>
#include <functional>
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

    // Applies the changes in `archive`, the sandbox's whole answer, as a
    // ChangeApplier does with an answer that arrives piece by piece; says
    // what it leaves out with `say`. True when the answer was well formed and
    // nothing stopped the copy back.
    bool applyChanges(std::string_view archive,
                      const std::function<void(const std::string&)>& say) const;

    // What a ChangeApplier applies to.
    int directory() const { return directory_; }
    std::uint64_t maxBytes() const { return maxBytes_; }
    bool isPrivate(std::string_view path) const;
    bool wasCopiedIn(const std::string& path) const { return copiedFiles_.count(path) != 0; }

private:
    struct Entry {
        EntryKind kind;
        std::string path;
    };

    WorkingDirectoryCopy(int directory, std::vector<std::string> privateNames,
                         std::uint64_t maxBytes)
        : directory_(directory), privateNames_(std::move(privateNames)), maxBytes_(maxBytes) {}

    bool listDirectory(int directory, const std::string& prefix, std::size_t depth,
                       std::uint64_t& total, std::string& why);

    int directory_;
    std::vector<std::string> privateNames_;
    std::uint64_t maxBytes_;
    std::vector<Entry> entries_;
    std::set<std::string> copiedFiles_;
};

}  // namespace glimmo::sandbox
