// Where the arena's page goes: its last line names it; --html, --no-html, and
// none by default under --shard, where the report of the shards makes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the built arena with several mixes of output options and checks where the page lands: the
// last printed line must name the page, or no page may exist. The directories that the first loop
// leaves behind are then the input of the report commands, so the loop has to come first.
class ArenaPageOptionsTest : public ArenaTest {};

// Gives the last line that is not blank. For "a\nbc\n", end is 3 and start is 1, so two characters
// from index 2 give "bc". With a single line, start is npos and end - start wraps round to end +
// 1, the whole length.
std::string lastLine(const std::string& out) {
    const std::size_t end = out.find_last_not_of('\n');
    const std::size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

TEST_F(ArenaPageOptionsTest, TheLastLineNamesThePageWhereItWasWritten) {
    const std::string games = gamesDirectory({"example.txt", "cascade.txt"});
    struct Case {
        std::vector<std::string> options;
        std::string page;  // "" for none
    };
    const Case cases[] = {
        {{"--out", "plain"}, "plain/index.html"},
        {{"--out", "named", "--html", "named.html"}, "named.html"},
        {{"--out", "none", "--no-html"}, ""},
        {{"--out", "shard0", "--shard", "0/2"}, ""},
        {{"--out", "shard1", "--shard", "1/2", "--html", "shard1.html"}, "shard1.html"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--games",
                                              games,
                                              "--moves",
                                              "3",
                                              "--quiet",
                                              "--player",
                                              "first=" + firstScoringPlayer()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = arena(arguments);
        // The value after --out, so a case has to begin with that option.
        const std::string out = c.options[1];
        ASSERT_EQ(run.exitStatus, 0) << out << ": " << run.err;
        if (c.page.empty()) {
            // Without a page the output ends with a line that names the player instead.
            EXPECT_NE(lastLine(run.out).find("first"), std::string::npos) << out << ": " << run.out;
            EXPECT_FALSE(fs::exists(fs::path(root()) / out / "index.html")) << out;
        } else {
            EXPECT_EQ(lastLine(run.out), c.page) << out;
            EXPECT_TRUE(fs::is_regular_file(fs::path(root()) / c.page)) << out;
        }
    }

    // The shards' page comes from their report, which needs its name then.
    const auto unnamed = glimmo({"arena", "report", "shard0", "shard1", "--format", "html"});
    EXPECT_EQ(unnamed.exitStatus, 2);
    EXPECT_NE(unnamed.err.find("-o"), std::string::npos) << unnamed.err;
    const auto merged =
        glimmo({"arena", "report", "shard0", "shard1", "--format", "html", "-o", "merged.html"});
    EXPECT_EQ(merged.exitStatus, 0) << merged.err;
    EXPECT_EQ(merged.out, "merged.html\n");
    // This directory was played with --no-html, so the page found now is the report's own. With
    // one directory and no -o, it goes into that directory.
    const auto alone = glimmo({"arena", "report", "none", "--format", "html"});
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(alone.out, "none/index.html\n");
    const auto notAPage = glimmo({"arena", "report", "none", "--format", "csv", "-o", "x.csv"});
    EXPECT_EQ(notAPage.exitStatus, 2);
    EXPECT_FALSE(fs::exists(fs::path(root()) / "x.csv"));
}

}  // namespace
}  // namespace glimmo::e2e
