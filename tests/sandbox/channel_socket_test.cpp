#include "sandbox/channel_socket.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
}  // namespace glimmo::sandbox
