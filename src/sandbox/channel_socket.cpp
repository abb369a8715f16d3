#include "sandbox/channel_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr int kBacklog = 16;
constexpr const char* kSocketName = "/channel";

std::string temporaryDirectory() {
    const char* given = std::getenv("TMPDIR");
    return given != nullptr && given[0] == '/' ? given : "/tmp";
}

}  // namespace

std::optional<ChannelSocket> ChannelSocket::open(std::string& why) {
    ChannelSocket channel;
    std::string pattern = temporaryDirectory() + "/glimmo-channel-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        why = "no directory for the control channel in " + temporaryDirectory() + " (" +
              std::strerror(errno) + ")";
        return std::nullopt;
    }
    channel.directory_ = name.data();
    channel.path_ = channel.directory_ + kSocketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (channel.path_.size() >= sizeof address.sun_path) {
        why = "the control channel's path is too long: " + channel.path_;
        return std::nullopt;
    }
    std::memcpy(address.sun_path, channel.path_.c_str(), channel.path_.size() + 1);
    channel.listener_ = FileDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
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
