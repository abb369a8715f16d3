#pragma once

// The sandbox's answer (the changes to its working directory) applied to the
// host's directory while it arrives from the pipe, with a bounded buffer: a
// file's bytes are held in memory when small and otherwise in an anonymous
// file, never the whole answer. The answer is hostile input, and every promise
// of the copy back holds for each entry: nothing under a private name, nothing
// through a link or over anything but a regular file, a removal only of a file
// that was copied in. Besides:
//
// - an entry is applied once what follows it is seen to be well formed (the
//   next entry's header, or the end with nothing after it), so that an answer
//   that breaks off or goes wrong leaves the entry before the fault, and the
//   one it is in, unapplied; the copy back stops there, saying so;
// - the bytes of the files written are counted against the disk limit: the
//   file that would pass it is not written, nor anything after it, and the
//   copy back says it stopped at the limit;
// - a path deeper than kMaxDepth components is left out, said once;
// - a name with control bytes or invalid UTF-8 is left out with what lies
//   under it, and named (escaped) in a line of its own, up to a bound of lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/archive.h"
#include "sandbox/file_descriptors.h"
#include "sandbox/working_directory_copy.h"

namespace glimmo::sandbox {

class ChangeApplier {
public:
    // Says one line (given without its newline or the program's name).
    using Say = std::function<void(const std::string&)>;

    // Applies to the directory of `copy`, which must outlive it.
    ChangeApplier(const WorkingDirectoryCopy& copy, Say say);

    // Takes the next bytes of the answer; false once the copy back has
    // stopped, when no more are wanted.
    bool take(std::string_view bytes);

    // The answer has ended: applies its last entry when it ended well. True
    // when the whole answer was well formed and nothing stopped the copy back.
    bool finish();

private:
    enum class Step { kFixedHeader, kPath, kFileBytes, kEnded, kStopped };

    // The last entry read, applied once what follows it is read well.
    struct HeldEntry {
        EntryHeader header;
        bool applied = false;  // false: its bytes are passed over
        bool spooled = false;  // its bytes are in spool_, not in `bytes`
        std::string bytes;
    };

    void takeFixedHeader(std::string_view& bytes);
    void takePath(std::string_view& bytes);
    void takeFileBytes(std::string_view& bytes);
    void headerRead();
    bool isWanted(const EntryHeader& header);
    bool prepareSpool();
    void applyHeld();
    void applyFile(const HeldEntry& entry, int parent, const std::string& leaf);
    void stop(const std::string& why);

    const WorkingDirectoryCopy& copy_;
    Say say_;
    Step step_ = Step::kFixedHeader;
    unsigned char fixed_[kFixedHeaderBytes] = {};
    std::size_t fixedRead_ = 0;
    FixedHeader header_{EntryKind::kEnd, 0, 0};
    std::string path_;
    std::optional<HeldEntry> held_;
    std::uint64_t fileBytesLeft_ = 0;
    process::FileDescriptor spool_;
    std::uint64_t fileBytesWritten_ = 0;
    std::size_t entries_ = 0;
    std::size_t namesSaid_ = 0;
    bool depthSaid_ = false;
    bool anythingCame_ = false;
};

// The line for standard error, after "glimmo sandbox: ".
void sayOnStandardError(const std::string& line);

}  // namespace glimmo::sandbox
