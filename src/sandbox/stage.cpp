/*
 * Runs a command, or a game's turns, in a directory filled from an archive, then streams back what
 * differs. runStage fixes the order: descriptors and signals, setUpStage, unpack, the command or
 * the turns, the end of every other process, and last ChangeWriter. The map that unpack fills
 * links the two ends: a path in it with no regular file left is sent as a removal, and one whose
 * inode and time still match is left out. A failure before the command runs gives kRefusedStatus,
 * while a failed copy-back leaves the command's status as it is.
 */
#include "sandbox/stage.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "sandbox/archive.h"
#include "sandbox/file_descriptors.h"
#include "sandbox/limited_command.h"
#include "sandbox/readable_name.h"
#include "sandbox/sandbox.h"
#include "sandbox/stage_setup.h"
#include "sandbox/turn_server.h"

namespace glimmo::sandbox {

namespace {

// Every file copied in gets this modification time; a write by the command
// sets the current one. (A command that sets it back only keeps its own
// change from coming out.)
constexpr timespec kCopiedInTime = {1, 0};

// The inode tells a file put in another's place from the one unpacked there, which the
// modification time alone cannot do when the newcomer carries the same time.
struct CopiedFile {
    ino_t inode;
};
using CopiedFiles = std::map<std::string, CopiedFile>;

// Reads the fixed part first, since it gives the path's length, then exactly that many bytes. A
// short read, a header that decodeFixedHeader turns down and an unsafe path all give nothing,
// which unpack takes as failure. The end entry names nothing to create, so its path is not
// checked.
std::optional<EntryHeader> readHeader(int descriptor, std::uint64_t maxSize) {
    unsigned char fixed[kFixedHeaderBytes];
    if (!process::readExactly(descriptor, reinterpret_cast<char*>(fixed), sizeof fixed)) {
        return std::nullopt;
    }
    const auto header = decodeFixedHeader(fixed, maxSize);
    if (!header) {
        return std::nullopt;
    }
    EntryHeader entry{header->kind, std::string(header->pathLength, '\0'), header->size};
    if (!process::readExactly(descriptor, entry.path.data(), entry.path.size()) ||
        (entry.kind != EntryKind::kEnd && !isSafePath(entry.path))) {
        return std::nullopt;
    }
    return entry;
}

// Fills the working directory from the archive on `from`.
bool unpack(int from, std::uint64_t maxSize, CopiedFiles& copied) {
    const process::FileDescriptor root(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (;;) {
        const auto entry = readHeader(from, maxSize);
        if (!entry) {
            return false;
        }
        if (entry->kind == EntryKind::kEnd) {
            return true;
        }
        std::string leaf;
        const process::FileDescriptor parent = openParentOf(root.get(), entry->path, leaf);
        if (!parent.valid()) {
            return false;
        }
        if (entry->kind == EntryKind::kDirectory) {
            // One may exist already as the mount point of an allowed path.
            if (mkdirat(parent.get(), leaf.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
            continue;
        }
        const mode_t mode = entry->kind == EntryKind::kExecutable ? 0755 : 0644;
        const process::FileDescriptor file(
            openat(parent.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode));
        if (!file.valid()) {
            // Taken by an allowed path: its bytes are passed over.
            const process::FileDescriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
            if (errno != EEXIST || !process::copyBytes(from, nowhere.get(), entry->size)) {
                return false;
            }
            continue;
        }
        struct stat status {};
        const timespec times[2] = {kCopiedInTime, kCopiedInTime};
        // The times are set after the bytes, because writing would move them to the present and
        // the file would then look changed.
        if (!process::copyBytes(from, file.get(), entry->size) ||
            futimens(file.get(), times) != 0 || fstat(file.get(), &status) != 0) {
            return false;
        }
        // Only files created here are recorded, so one passed over for an allowed path is never
        // reported as removed.
        copied[entry->path] = {status.st_ino};
    }
}

std::uint64_t parseNumber(const std::string& text) {
    return static_cast<std::uint64_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// The command's wait status; the orphans the stage adopts meanwhile are
// reaped as they end.
int waitForCommand(pid_t command) {
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended == command) {
            return status;
        }
        // Only an interrupted wait is tried again; any other error would come back each time and
        // the loop would not end.
        if (ended < 0 && errno != EINTR) {
            return 0;
        }
    }
}

// Runs the command with the stage's standard streams: its exit status (127
// when it cannot be run); nothing when the stage failed before it could run.
std::optional<int> runCommand(const StageLimits& limits, const std::vector<std::string>& command) {
    int status = 0;
    const std::optional<pid_t> child = startLimitedCommand(limits, command, {}, status);
    if (child) {
        return process::shellStatus(waitForCommand(*child));
    }
    // Without a child, the status says why: kRefusedStatus becomes nothing, and any other value is
    // passed on as if the command had exited with it, so runStage still copies back.
    return status == kRefusedStatus ? std::nullopt : std::optional<int>(status);
}

// A path that unpack did not record counts as changed, which is how files the command created get
// sent.
bool isUnchanged(const CopiedFiles& copied, const std::string& path, const struct stat& status) {
    const auto found = copied.find(path);
    return found != copied.end() && found->second.inode == status.st_ino &&
           status.st_mtim.tv_sec == kCopiedInTime.tv_sec &&
           status.st_mtim.tv_nsec == kCopiedInTime.tv_nsec;
}

// Writes the changes of the working directory, as the host is to apply them:
// to kMaxDepth components (the walk holds a descriptor per level) and files
// of at most the disk limit together (a sparse file takes no room here but
// its whole size there); what is left out is said in a line each. The host
// checks all of it again.
class ChangeWriter {
public:
    ChangeWriter(int to, const CopiedFiles& copied, std::uint64_t diskBytes)
        : to_(to), copied_(copied), diskBytes_(diskBytes) {}

    // Goes over the files unpacked, not over the directory. A path counts as removed when its
    // parent cannot be opened, or when a directory, a link or nothing at all is now in its place.
    // This runs before writeChanges so that a file turned into a directory goes out as a removal
    // and then as a directory, an order that can be applied.
    bool writeRemovals(int root) {
        for (const auto& [path, file] : copied_) {
            std::string leaf;
            const process::FileDescriptor parent = openParentOf(root, path, leaf);
            struct stat status {};
            const bool present =
                parent.valid() &&
                fstatat(parent.get(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode);
            if (!present && !write({EntryKind::kRemoval, path, 0})) {
                return false;
            }
        }
        return true;
    }

    // `depth`: the components of the paths of the entries in `directory`.
    bool writeChanges(int directory, const std::string& prefix, std::size_t depth) {
        for (const std::string& name : namesIn(directory)) {
            const std::string path = prefix + name;
            struct stat status {};
            // Removals already sent count towards entries_ too. Once the disk limit is met, this
            // test skips the remaining entries on every level of the walk, small files and
            // directories included.
            if (atDiskLimit_ || entries_ >= kMaxEntries || !isSafePath(path) ||
                fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                const process::FileDescriptor inner = openDirectoryAt(directory, name.c_str());
                // The directory goes out before its contents, so that it exists when they are
                // applied. It is sent whether or not it is new, since unpack records only files.
                if (inner.valid() && (!write({EntryKind::kDirectory, path, 0}) ||
                                      !writeInner(inner.get(), path, depth))) {
                    return false;
                }
            } else if (S_ISREG(status.st_mode) && !isUnchanged(copied_, path, status) &&
                       !writeFile(directory, name, path)) {
                return false;
            }
        }
        return true;
    }

    // The end entry is sent even when a limit cut the walk short, because those cases return true.
    bool finish() { return process::writeAll(to_, encodeHeader({EntryKind::kEnd, "", 0})); }

private:
    // Here `depth` is the number of components in the directory's own path. When it equals
    // kMaxDepth, the directory itself has been sent but its contents would be one level too deep.
    // An empty one loses nothing and is not mentioned.
    bool writeInner(int inner, const std::string& path, std::size_t depth) {
        if (depth < kMaxDepth) {
            return writeChanges(inner, path + "/", depth + 1);
        }
        if (!deeperSaid_ && !namesIn(inner).empty()) {
            deeperSaid_ = true;
            sayFromTheSandbox("not copied back: what lies deeper than " +
                              std::to_string(kMaxDepth) + " levels");
        }
        return true;
    }

    bool write(const EntryHeader& header) {
        ++entries_;
        return process::writeAll(to_, encodeHeader(header));
    }

    bool writeFile(int directory, const std::string& name, const std::string& path) {
        struct stat status {};
        // Mode and size come from the opened descriptor, not from the caller's earlier look at the
        // name, so they belong to the file whose bytes are sent.
        const process::FileDescriptor file = openRegularForReading(directory, name.c_str(), status);
        if (!file.valid()) {
            return true;
        }
        const bool executable = (status.st_mode & S_IXUSR) != 0;
        const auto size = static_cast<std::uint64_t>(status.st_size);
        // The host writes no file whose name it cannot show; it does not count.
        if (isReadableName(path)) {
            // A subtraction, so that a huge size cannot overflow a sum; fileBytes_ never exceeds
            // diskBytes_, so it does not wrap. With a limit of 100 and 70 used, a file of 30 fits
            // and one of 31 stops the copy-back.
            if (size > diskBytes_ - fileBytes_) {
                atDiskLimit_ = true;
                sayFromTheSandbox("the copy-back stopped at the disk limit (" +
                                  std::to_string(diskBytes_ / (1024 * 1024)) +
                                  " MiB); the rest was not copied back");
                return true;
            }
            fileBytes_ += size;
        }
        // Exactly `size` bytes must follow the header, or the reader would take file content for
        // the next header.
        return write({executable ? EntryKind::kExecutable : EntryKind::kFile, path, size}) &&
               process::copyBytes(file.get(), to_, size);
    }

    int to_;
    const CopiedFiles& copied_;
    std::uint64_t diskBytes_;
    std::uint64_t fileBytes_ = 0;
    std::size_t entries_ = 0;
    bool atDiskLimit_ = false;
    bool deeperSaid_ = false;
};

}  // namespace

std::vector<std::string> stageArguments(const StageLimits& limits, bool servesTurns) {
    std::vector<std::string> arguments = {kStagePath, kStageArgument};
    // runStage reads the limits back by position, so both go through kStageLimitFields in the same
    // order.
    for (const auto field : kStageLimitFields) {
        arguments.push_back(std::to_string(limits.*field));
    }
    arguments.emplace_back(servesTurns ? kServeArgument : "--");
    return arguments;
}

int runStage(const std::vector<std::string>& arguments) {
    constexpr std::size_t kLimitCount = kStageLimitFields.size();
    // Serving takes exactly six arguments, the five limits and kServeArgument. A command needs at
    // least seven: the limits, `--` and the program's name.
    const bool servesTurns =
        arguments.size() == kLimitCount + 1 && arguments[kLimitCount] == kServeArgument;
    if (!servesTurns && (arguments.size() < kLimitCount + 2 || arguments[kLimitCount] != "--")) {
        sayFromTheSandbox("the stage was started wrongly");
        return kRefusedStatus;
    }
    StageLimits limits;
    for (std::size_t i = 0; i < kLimitCount; ++i) {
        limits.*kStageLimitFields[i] = parseNumber(arguments[i]);
    }
    close(kBubblewrapStatusDescriptor);  // where inherited
    // Serving keeps descriptors up to 6. Otherwise closing starts at 6, so the channel's goes too,
    // and the fcntl on it below fails without effect.
    closefrom((servesTurns ? kChannelDescriptor : kArchiveOutDescriptor) + 1);
    for (const int descriptor : {kArchiveInDescriptor, kArchiveOutDescriptor, kChannelDescriptor}) {
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
    // The kernel kills the stage when its parent ends, so it does not outlive it.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // Orphaned descendants become the stage's children, which lets waitForCommand reap them.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // With these two ignored, a write past the file size limit or into a closed pipe returns an
    // error to the stage instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    std::string why;
    // Has to come before unpack, which writes to the current directory: setUpStage mounts the
    // empty tmpfs and moves into it.
    if (!setUpStage(limits, why)) {
        sayFromTheSandbox(why);
        return kRefusedStatus;
    }

    CopiedFiles copied;
    if (!unpack(kArchiveInDescriptor, limits.diskBytes, copied)) {
        sayFromTheSandbox(std::string("cannot copy the working directory in: ") +
                          std::strerror(errno));
        return kRefusedStatus;
    }
    // A served game has no single command whose status could be returned, so its status stays 0.
    std::optional<int> status = 0;
    if (servesTurns) {
        // Until the host closes the archive's descriptor: the game is over.
        serveTurns(kChannelDescriptor, kArchiveInDescriptor, limits);
    } else {
        close(kArchiveInDescriptor);
        status = runCommand(
            limits, std::vector<std::string>(arguments.begin() + kLimitCount + 1, arguments.end()));
    }
    // The command never ran, so there are no changes to send, and not even an end entry is
    // written.
    if (!status) {
        return kRefusedStatus;
    }
    // Has to come before the copy-back: writeFile announces a size and then sends that many bytes,
    // which fails if a process still running shortens the file in between.
    endEveryOtherProcess();

    const process::FileDescriptor root(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ChangeWriter changes(kArchiveOutDescriptor, copied, limits.diskBytes);
    // Entries of the root have one component, hence the depth of 1. The chain stops at the first
    // failure, so no end entry follows a stream that broke off.
    if (!root.valid() || !changes.writeRemovals(root.get()) ||
        !changes.writeChanges(root.get(), "", 1) || !changes.finish()) {
        sayFromTheSandbox("cannot copy the working directory back");
    }
    close(kArchiveOutDescriptor);
    return *status;
}

}  // namespace glimmo::sandbox
