#include "sandbox/channel_socket.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr int kBacklog = 16;
constexpr const char* kDirectoryPrefix = "glimmo-channel-";
constexpr std::size_t kUniqueLength = 6;  // the XXXXXX that mkdtemp replaces
constexpr const char* kSocketName = "channel";
// Fresh directories tried when sweepers of other sandboxes take ours first.
constexpr int kDirectoryAttempts = 16;

std::string temporaryDirectory() {
    const char* given = std::getenv("TMPDIR");
    return given != nullptr && given[0] == '/' ? given : "/tmp";
}

// "glimmo-channel-" and the six letters and digits of mkdtemp, and nothing else.
bool isChannelDirectoryName(const std::string& name) {
    const std::size_t prefix = std::char_traits<char>::length(kDirectoryPrefix);
    return name.size() == prefix + kUniqueLength && name.rfind(kDirectoryPrefix, 0) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool isSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `parent` is still the directory open as `directory`.
bool stillNamed(int parent, const std::string& name, int directory) {
    struct stat named {};
    struct stat opened {};
    return fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(directory, &opened) == 0 && isSameFile(named, opened);
}

// The lock of a channel's directory, taken without waiting: false while its
// maker (or another sandbox sweeping it) holds it.
bool lockWithoutWaiting(int directory) {
    int result = 0;
    do {
        result = flock(directory, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Removes the channel directory `name` of `parent` when it is ours and its
// maker is gone: a directory (never a link) of our name pattern, owned by this
// user and closed to others, whose lock is free. Only its socket is removed
// from it; a directory holding anything else stays.
void removeIfAbandoned(int parent, const std::string& name) {
    const process::FileDescriptor directory = openDirectoryAt(parent, name.c_str());
    struct stat status {};
    if (!directory.valid() || fstat(directory.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 ||
        !lockWithoutWaiting(directory.get())) {
        return;
    }
    struct stat socketStatus {};
    if (fstatat(directory.get(), kSocketName, &socketStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(socketStatus.st_mode)) {
        unlinkat(directory.get(), kSocketName, 0);
    }
    if (stillNamed(parent, name, directory.get())) {
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    // The lock is released as the descriptor closes.
}

// The channel directories in `temporary` left by makers that were killed.
void removeAbandonedChannels(const std::string& temporary) {
    const process::FileDescriptor parent(
        open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        return;
    }
    std::error_code error;
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (isChannelDirectoryName(name)) {
            removeIfAbandoned(parent.get(), name);
        }
    }
}

// A fresh directory for a channel in `temporary`, mode 0700, its name in
// `directory`, locked for as long as the returned descriptor is open. Invalid,
// with errno set, when none can be made.
process::FileDescriptor makeLockedDirectory(const std::string& temporary, std::string& directory) {
    const process::FileDescriptor parent(
        open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        return {};
    }
    for (int attempt = 0; attempt < kDirectoryAttempts; ++attempt) {
        std::string pattern = temporary + "/" + kDirectoryPrefix + std::string(kUniqueLength, 'X');
        if (mkdtemp(pattern.data()) == nullptr) {
            return {};
        }
        const std::string name = fs::path(pattern).filename().string();
        process::FileDescriptor lock = openDirectoryAt(parent.get(), name.c_str());
        // Between mkdtemp and the lock another sandbox's sweep may take the
        // fresh directory for an abandoned one: it removes it, and we try anew.
        if (lock.valid() && lockWithoutWaiting(lock.get()) &&
            stillNamed(parent.get(), name, lock.get())) {
            directory = pattern;
            return lock;
        }
    }
    errno = EAGAIN;
    return {};
}

}  // namespace

std::optional<ChannelSocket> ChannelSocket::open(std::string& why) {
    ChannelSocket channel;
    const std::string temporary = temporaryDirectory();
    removeAbandonedChannels(temporary);
    channel.directoryLock_ = makeLockedDirectory(temporary, channel.directory_);
    if (!channel.directoryLock_.valid()) {
        why = "no directory for the control channel in " + temporary + " (" + std::strerror(errno) +
              ")";
        return std::nullopt;
    }
    channel.path_ = channel.directory_ + "/" + kSocketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (channel.path_.size() >= sizeof address.sun_path) {
        why = "the control channel's path is too long: " + channel.path_;
        return std::nullopt;
    }
    std::memcpy(address.sun_path, channel.path_.c_str(), channel.path_.size() + 1);
    channel.listener_ = process::FileDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!channel.listener_.valid() ||
        bind(channel.listener_.get(), reinterpret_cast<const sockaddr*>(&address),
             sizeof address) != 0 ||
        listen(channel.listener_.get(), kBacklog) != 0) {
        why = std::string("no control channel: ") + std::strerror(errno);
        return std::nullopt;
    }
    return channel;
}

ChannelSocket::ChannelSocket(ChannelSocket&& other) noexcept
    : directory_(std::exchange(other.directory_, std::string())),
      path_(std::exchange(other.path_, std::string())),
      directoryLock_(std::move(other.directoryLock_)),
      listener_(std::move(other.listener_)) {}

ChannelSocket::~ChannelSocket() {
    if (!directory_.empty()) {
        unlink(path_.c_str());
        rmdir(directory_.c_str());
    }
}

bool ChannelSocket::isExposedBy(const std::string& allowed) const {
    std::error_code error;
    const fs::path place = fs::weakly_canonical(allowed, error);
    const fs::path channel = fs::weakly_canonical(directory_, error);
    const auto isWithin = [](const fs::path& inner, const fs::path& outer) {
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && *relative.begin() != "..";
    };
    return isWithin(channel, place) || isWithin(place, channel);
}

}  // namespace glimmo::sandbox
