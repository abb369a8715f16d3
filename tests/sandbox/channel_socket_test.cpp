#include "sandbox/channel_socket.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

// The channels of a case land in its scratch directory.
class ChannelSocketTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        previous_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", directory().c_str(), 1);
    }
    void TearDown() override {
        if (previous_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previous_.c_str(), 1);
        }
        ScratchDirectoryTest::TearDown();
    }

private:
    std::string previous_;
};

TEST_F(ChannelSocketTest, APrivateDirectoryRemovedAfterwards) {
    std::string why;
    {
        std::optional<ChannelSocket> channel = ChannelSocket::open(why);
        ASSERT_TRUE(channel) << why;
        EXPECT_TRUE(channel->listener().valid());
        const fs::path socket = channel->path();
        EXPECT_EQ(socket.parent_path().parent_path(), directory());
        EXPECT_TRUE(fs::is_socket(socket));
        EXPECT_EQ(fs::status(socket.parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(directory()));
}

// An allowed path shows the channel when it is or holds the channel's
// directory, also through a link.
TEST_F(ChannelSocketTest, AllowedPathsThatExposeIt) {
    std::string why;
    std::optional<ChannelSocket> channel = ChannelSocket::open(why);
    ASSERT_TRUE(channel) << why;
    const fs::path place = fs::path(channel->path()).parent_path();
    fs::create_directory(directory() / "beside");
    fs::create_directory_symlink(directory(), directory() / "beside/link");
    const struct {
        fs::path allowed;
        bool exposes;
    } cases[] = {
        {"/", true},
        {directory(), true},
        {place, true},
        {channel->path(), true},
        {directory() / "beside/link", true},
        {directory() / "beside", false},
        {"/usr", false},
        {place.string() + "-other", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(channel->isExposedBy(c.allowed.string()), c.exposes) << c.allowed;
    }
}

// A process that makes a channel, says its path on a pipe and waits to be
// killed, as a per-game sandbox does for the length of a game.
class ChannelMaker {
public:
    ChannelMaker() {
        int ends[2];
        if (::pipe(ends) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            std::string why;
            std::optional<ChannelSocket> channel = ChannelSocket::open(why);
            const std::string said = channel ? channel->path() : "";
            [[maybe_unused]] const auto written = ::write(ends[1], said.data(), said.size());
            ::close(ends[1]);
            for (;;) {
                ::pause();
            }
        }
        ::close(ends[1]);
        char buffer[4096];
        ssize_t got = 0;
        while (pid_ > 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
            path_.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(ends[0]);
    }
    ChannelMaker(const ChannelMaker&) = delete;
    ChannelMaker& operator=(const ChannelMaker&) = delete;
    ~ChannelMaker() { kill(); }

    // The channel's directory; empty when none was made.
    fs::path directory() const {
        return path_.empty() ? fs::path() : fs::path(path_).parent_path();
    }
    // SIGKILL, as the arena ends a hung game: nothing of the maker runs after it.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string path_;
};

// The names in a directory.
std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A channel's directory stays when its maker is killed outright; the next
// channel made there removes it, and nothing else: not the directory of a
// live maker (another process, or this one), nor anything that only looks like
// a channel's directory: a file, a link (nor what it leads to), a name that
// differs, a directory open to others or holding more than a socket, or one
// of another user.
TEST_F(ChannelSocketTest, AKilledMakersDirectoryIsRemovedByTheNextAndNothingElse) {
    ChannelMaker killed;
    ChannelMaker living;
    ASSERT_FALSE(killed.directory().empty());
    ASSERT_FALSE(living.directory().empty());
    killed.kill();
    ASSERT_TRUE(fs::is_socket(killed.directory() / "channel")) << "removed by a killed maker";
    std::string why;
    const std::optional<ChannelSocket> own = ChannelSocket::open(why);
    ASSERT_TRUE(own) << why;
    EXPECT_FALSE(fs::exists(killed.directory()));

    // Lookalikes, each of which stays.
    fs::create_directory("elsewhere");
    fs::permissions("elsewhere", fs::perms::owner_all, fs::perm_options::replace);
    writeFile("glimmo-channel-plainf", "a file\n");
    fs::create_directory_symlink(directory() / "elsewhere", "glimmo-channel-linked");
    std::set<std::string> kept = {"glimmo-channel-short", "glimmo-channel-toolong",
                                  "glimmo-channel-ab_def", "glimmo-channel-opened",
                                  "glimmo-channel-filled"};
    // Only root can give a directory to another user (65534, nobody).
    if (::geteuid() == 0) {
        kept.insert("glimmo-channel-others");
    }
    for (const std::string& name : kept) {
        fs::create_directory(name);
        fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::permissions("glimmo-channel-opened", fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::add);
    writeFile("glimmo-channel-filled/notes.txt", "mine\n");
    if (kept.count("glimmo-channel-others") != 0) {
        ASSERT_EQ(::chown("glimmo-channel-others", 65534, 65534), 0);
    }
    // A directory such as our makers make, left unlocked (its maker killed
    // before it locked it): removed.
    fs::create_directory("glimmo-channel-Abc123");
    fs::permissions("glimmo-channel-Abc123", fs::perms::owner_all, fs::perm_options::replace);

    const auto before = namesIn(directory());
    const std::optional<ChannelSocket> next = ChannelSocket::open(why);
    ASSERT_TRUE(next) << why;
    auto expected = before;
    expected.erase("glimmo-channel-Abc123");
    expected.insert(fs::path(next->path()).parent_path().filename().string());
    EXPECT_EQ(namesIn(directory()), expected);
    EXPECT_TRUE(fs::is_socket(living.directory() / "channel"));
    EXPECT_TRUE(fs::is_socket(own->path()));
    EXPECT_TRUE(fs::is_directory("elsewhere"));
    EXPECT_TRUE(fs::is_symlink("glimmo-channel-linked"));
    EXPECT_EQ(readFile("glimmo-channel-filled/notes.txt"), "mine\n");
    EXPECT_EQ(readFile("glimmo-channel-plainf"), "a file\n");
}

}  // namespace
}  // namespace glimmo::sandbox
