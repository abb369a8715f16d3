/*
 * Parses the sandbox's changes as a state machine fed by chunks of any size, and applies them one
 * entry late. take hands the chunk to the handler of the current step, which consumes what it
 * needs from the front; headerRead then applies the entry held so far and holds the new one, whose
 * bytes takeFileBytes gathers in memory or in the spool. finish must be called after the last
 * chunk, since only it applies the final entry. Every failure goes through stop, which drops the
 * held entry and ends the parsing.
 */
#include "sandbox/change_applier.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "sandbox/readable_name.h"

namespace glimmo::sandbox {

namespace {

// A file of at most this many bytes is held in memory while it arrives;
// a bigger one in the spool.
constexpr std::uint64_t kHeldInMemory = 64 * 1024;
// The most names with unreadable bytes said one by one; one line tells of
// the rest.
constexpr std::size_t kMostNamesSaid = 32;
constexpr mode_t kExecutableBits = S_IXUSR | S_IXGRP | S_IXOTH;
constexpr std::uint64_t kBytesPerMib = 1024 * 1024;

// Gives whole mebibytes as such and anything else exactly, without rounding: 5242880 is "5 MiB",
// 1500000 is "1500000 bytes".
std::string sizeText(std::uint64_t bytes) {
    return bytes % kBytesPerMib == 0 ? std::to_string(bytes / kBytesPerMib) + " MiB"
                                     : std::to_string(bytes) + " bytes";
}

bool carriesBytes(EntryKind kind) {
    return kind == EntryKind::kFile || kind == EntryKind::kExecutable;
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An anonymous file to hold a file's bytes while they arrive: on the
// directory's own file system when it can hold one, else in $TMPDIR or /tmp.
process::FileDescriptor anonymousFile(int directory) {
    process::FileDescriptor file(openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    const char* temporary = std::getenv("TMPDIR");
    const std::string place = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    if (!file.valid()) {
        file = process::FileDescriptor(open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    }
    // The last resort, for places where O_TMPFILE does not work: a named file whose name is
    // removed at once, so that its storage goes away when the descriptor is closed. mkostemp
    // writes the chosen name into `pattern`, which unlink then uses.
    if (!file.valid()) {
        std::string pattern = place + "/glimmo-copy-back-XXXXXX";
        file = process::FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
        if (file.valid()) {
            unlink(pattern.c_str());
        }
    }
    return file;
}

}  // namespace

void sayOnStandardError(const std::string& line) {
    process::writeAll(STDERR_FILENO, "glimmo sandbox: " + line + "\n");
}

ChangeApplier::ChangeApplier(const WorkingDirectoryCopy& copy, Say say)
    : copy_(copy), say_(std::move(say)) {}

bool ChangeApplier::take(std::string_view bytes) {
    anythingCame_ = anythingCame_ || !bytes.empty();
    // One chunk may hold several entries or only part of one. Each handler shortens `bytes`
    // through the reference, and whatever is left goes to the step it has set.
    while (!bytes.empty() && step_ != Step::kStopped) {
        switch (step_) {
            case Step::kFixedHeader:
                takeFixedHeader(bytes);
                break;
            case Step::kPath:
                takePath(bytes);
                break;
            case Step::kFileBytes:
                takeFileBytes(bytes);
                break;
            case Step::kEnded:
                stop("the copy-back stopped at bytes after the end of the sandbox's changes");
                break;
            case Step::kStopped:
                break;
        }
    }
    return step_ != Step::kStopped;
}

bool ChangeApplier::finish() {
    if (step_ == Step::kEnded) {
        applyHeld();
        step_ = Step::kStopped;
        return true;
    }
    // An answer without a single byte also returns false, but with no message. After an earlier
    // stop the reason has been said already, so nothing is added here.
    if (step_ != Step::kStopped && anythingCame_) {
        stop(
            "the copy-back stopped where the sandbox's changes broke off; the rest was not "
            "copied back");
    }
    step_ = Step::kStopped;
    return false;
}

void ChangeApplier::takeFixedHeader(std::string_view& bytes) {
    // A header may be split between chunks: with 5 of its 13 bytes read, at most 8 more are taken,
    // and the rest of the chunk stays for the path.
    const std::size_t count = std::min(bytes.size(), kFixedHeaderBytes - fixedRead_);
    std::copy_n(bytes.begin(), count, fixed_ + fixedRead_);
    bytes.remove_prefix(count);
    fixedRead_ += count;
    if (fixedRead_ < kFixedHeaderBytes) {
        return;
    }
    fixedRead_ = 0;
    const auto header = decodeFixedHeader(fixed_, copy_.maxBytes());
    if (!header) {
        stop(
            "the copy-back stopped at a malformed entry of the sandbox's changes; the rest was "
            "not copied back");
        return;
    }
    header_ = *header;
    path_.clear();
    step_ = Step::kPath;
    // The end entry has no path, so its header is complete here. Waiting for takePath would need
    // another byte, which a well-formed answer does not have, and the end would never be noticed.
    if (header_.pathLength == 0) {
        headerRead();
    }
}

void ChangeApplier::takePath(std::string_view& bytes) {
    const std::size_t count =
        std::min<std::size_t>(bytes.size(), header_.pathLength - path_.size());
    path_.append(bytes.substr(0, count));
    bytes.remove_prefix(count);
    if (path_.size() == header_.pathLength) {
        headerRead();
    }
}

void ChangeApplier::takeFileBytes(std::string_view& bytes) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), fileBytesLeft_));
    const std::string_view chunk = bytes.substr(0, count);
    // The bytes of an unwanted file are consumed as well, since the next header starts only after
    // them.
    bytes.remove_prefix(count);
    fileBytesLeft_ -= count;
    if (held_->applied && held_->spooled) {
        if (!process::writeAll(spool_.get(), chunk)) {
            stop(std::string("the copy-back stopped: a file cannot be held while it arrives (") +
                 std::strerror(errno) + "); the rest was not copied back");
            return;
        }
    } else if (held_->applied) {
        held_->bytes.append(chunk);
    }
    if (fileBytesLeft_ == 0) {
        step_ = Step::kFixedHeader;
    }
}

// A whole header: the entry before it is whole and followed by a well-formed
// one, so it is applied now (the last one once nothing follows the end).
void ChangeApplier::headerRead() {
    // Entries that are left out count too, and the one added to the limit makes room for the end
    // entry.
    if ((header_.kind != EntryKind::kEnd && !isSafePath(path_)) || ++entries_ > kMaxEntries + 1) {
        stop(
            "the copy-back stopped at a malformed entry of the sandbox's changes; the rest was "
            "not copied back");
        return;
    }
    if (header_.kind == EntryKind::kEnd) {
        step_ = Step::kEnded;  // the last entry waits for the answer's end
        return;
    }
    // This must come before prepareSpool below: the held file may still have its bytes in the
    // spool, which prepareSpool empties for the new one. It also means that an entry followed by a
    // file over the disk limit is still applied.
    applyHeld();
    HeldEntry entry{{header_.kind, path_, header_.size}, false, false, {}};
    entry.applied = isWanted(entry.header);
    const bool file = carriesBytes(header_.kind);
    if (entry.applied && file) {
        // Comparing with what remains avoids a sum that could overflow, and the total never passes
        // the limit. With a limit of 10 MiB and 7 MiB counted, a file of 4 MiB is more than the
        // remaining 3 and stops the copy back. The size is counted from the header, before the
        // bytes arrive.
        if (header_.size > copy_.maxBytes() - fileBytesWritten_) {
            stop("the copy-back stopped at the disk limit (" + sizeText(copy_.maxBytes()) +
                 "); the rest was not copied back");
            return;
        }
        fileBytesWritten_ += header_.size;
        entry.spooled = header_.size > kHeldInMemory;
        if (entry.spooled && !prepareSpool()) {
            return;
        }
    }
    held_ = std::move(entry);
    fileBytesLeft_ = file ? header_.size : 0;
    step_ = fileBytesLeft_ > 0 ? Step::kFileBytes : Step::kFixedHeader;
}

// The order of the checks decides what is said: a private path is left out silently, even when it
// is also too deep or has an unreadable name.
bool ChangeApplier::isWanted(const EntryHeader& header) {
    if (copy_.isPrivate(header.path)) {
        return false;
    }
    if (depthOf(header.path) > kMaxDepth) {
        if (!depthSaid_) {
            depthSaid_ = true;
            say_("not copied back: what lies deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        return false;
    }
    if (isReadableName(header.path)) {
        return true;
    }
    // A directory so named was said when it came; what lies under it is not.
    if (!isReadableName(lastComponent(header.path))) {
        // The counter goes one past the bound: names 1 to 32 get a line each, the 33rd gives the
        // closing line, and later ones are silent.
        if (namesSaid_ < kMostNamesSaid) {
            say_("not copied back (a name with control bytes or invalid UTF-8): " +
                 escapedName(header.path));
        } else if (namesSaid_ == kMostNamesSaid) {
            say_("not copied back: more names with control bytes or invalid UTF-8");
        }
        ++namesSaid_;
    }
    return false;
}

// One spool serves all big files in turn. Truncating does not move the offset, so the rewind is
// needed as well; otherwise the next file would be written behind a gap of zeros.
bool ChangeApplier::prepareSpool() {
    if (!spool_.valid()) {
        spool_ = anonymousFile(copy_.directory());
    }
    if (!spool_.valid() || ftruncate(spool_.get(), 0) != 0 ||
        lseek(spool_.get(), 0, SEEK_SET) != 0) {
        stop(std::string("the copy-back stopped: a file cannot be held while it arrives (") +
             std::strerror(errno) + "); the rest was not copied back");
        return false;
    }
    return true;
}

void ChangeApplier::applyHeld() {
    const std::optional<HeldEntry> entry = std::move(held_);
    // Moving from an optional leaves it engaged, so it has to be reset for the entry not to be
    // seen as held again.
    held_.reset();
    if (!entry || !entry->applied) {
        return;
    }
    std::string leaf;
    const process::FileDescriptor parent =
        openParentOf(copy_.directory(), entry->header.path, leaf);
    if (!parent.valid()) {
        return;
    }
    switch (entry->header.kind) {
        case EntryKind::kDirectory:
            mkdirat(parent.get(), leaf.c_str(), 0755);
            return;
        case EntryKind::kRemoval: {
            struct stat status {};
            // The status is that of the name itself, so a symbolic link does not count as a
            // regular file and stays, as does a directory.
            if (copy_.wasCopiedIn(entry->header.path) &&
                fstatat(parent.get(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode)) {
                unlinkat(parent.get(), leaf.c_str(), 0);
            }
            return;
        }
        case EntryKind::kFile:
        case EntryKind::kExecutable:
            applyFile(*entry, parent.get(), leaf);
            return;
        case EntryKind::kEnd:
            return;
    }
}

void ChangeApplier::applyFile(const HeldEntry& entry, int parent, const std::string& leaf) {
    const bool executable = entry.header.kind == EntryKind::kExecutable;
    const process::FileDescriptor file =
        openRegularForWriting(parent, leaf.c_str(), executable ? 0755 : 0644);
    if (!file.valid()) {
        return;
    }
    // Writing the arriving bytes left the spool's offset at their end, so it goes back to the
    // start before they are copied out.
    const bool written = entry.spooled
                             ? lseek(spool_.get(), 0, SEEK_SET) == 0 &&
                                   process::copyBytes(spool_.get(), file.get(), entry.header.size)
                             : process::writeAll(file.get(), entry.bytes);
    struct stat status {};
    if (written && fstat(file.get(), &status) == 0 &&
        ((status.st_mode & kExecutableBits) != 0) != executable) {
        fchmod(file.get(), (status.st_mode & 07777) ^ kExecutableBits);
    }
}

// Dropping the held entry is what leaves the one before a fault unapplied. From here on take
// returns false and ignores its input.
void ChangeApplier::stop(const std::string& why) {
    say_(why);
    held_.reset();
    step_ = Step::kStopped;
}

}  // namespace glimmo::sandbox
