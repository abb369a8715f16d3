#pragma once

// The listening socket of a per-game sandbox's control channel, made on the
// host: a Unix socket in a fresh directory that only this user may enter
// (mode 0700), under $TMPDIR or /tmp, so that other users cannot reach it and
// the sandbox, which sees neither, can only be given it on purpose (an
// allowed path that holds it is refused). The socket and its directory are
// removed when it is destroyed.
//
// A maker killed outright (the arena's SIGKILL of a hung game) cannot remove
// them, so each maker holds an flock on its directory for as long as it lives,
// which the kernel drops with its last descriptor however it ends; the next
// channel made in the same place removes the directories of its name pattern
// and owner whose lock is free. A lock, unlike a process id, cannot be taken
// over by an unrelated process that happens to get the same number.

#include <optional>
#include <string>

#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

class ChannelSocket {
public:
    // Nothing, with the reason in `why`, when it cannot be made.
    static std::optional<ChannelSocket> open(std::string& why);

    ChannelSocket(ChannelSocket&& other) noexcept;
    ChannelSocket& operator=(ChannelSocket&&) = delete;
    ChannelSocket(const ChannelSocket&) = delete;
    ChannelSocket& operator=(const ChannelSocket&) = delete;
    ~ChannelSocket();

    const std::string& path() const { return path_; }
    // Listening, close-on-exec; invalid once closed here.
    process::FileDescriptor& listener() { return listener_; }

    // Whether `allowed`, an allowed path of the sandbox, is, holds or lies in
    // the socket's directory.
    bool isExposedBy(const std::string& allowed) const;

private:
    ChannelSocket() = default;

    std::string directory_;
    std::string path_;
    process::FileDescriptor directoryLock_;  // flock held, close-on-exec; closed last
    process::FileDescriptor listener_;
};

}  // namespace glimmo::sandbox
