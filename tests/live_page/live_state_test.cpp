/*
 * Appends result lines to an arena directory by hand and checks what a LiveState then reports, as
 * JSON and as a page. SetUp writes the plan and a results file holding only its header; addResult
 * adds to that file, and stateOf asks for the state and parses it. The file is the only link
 * between the two sides, so a result must be written before the call meant to see it. The tests
 * differ in how the LiveState learns of the end: from a full set of results or from arenaEnded.
 */
#include "live_page/live_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/arena_plan.h"
#include "arena/game_result.h"
#include "record/endings.h"
#include "support/scratch_directory.h"

namespace glimmo::live_page {
namespace {

using Json = nlohmann::json;

// Results refer to a game by its file name without the extension, here cascade.
const std::string kCascade = std::string(GLIMMO_SOURCE_DIR) + "/examples/games/cascade.txt";
const std::string kFourColours =
    std::string(GLIMMO_SOURCE_DIR) + "/tests/replay/games/four_colours.txt";
// Looked at on every call: the tests need not wait.
constexpr LookPace kEveryTime{std::chrono::milliseconds(0), 0};
// Put raw into a page, this text would close the script element around it. Failed results carry it
// as their message.
const std::string kHostile = "</script><script>alert(1)</script>";

// An arena directory of two players on two games, its results added by hand.
class LiveStateTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        // The base comes first, because the relative paths below belong in its scratch directory.
        ScratchDirectoryTest::SetUp();
        // Two players on two games make the 4 planned results that the tests count up to.
        const auto plan = arena::makePlan(
            arena::collectGames({kCascade, kFourColours}),
            {arena::parsePlayer("a=true"), arena::parsePlayer("b=true")}, 5, arena::Shard{});
        std::filesystem::create_directory("arena");
        writeFile("arena/arena.json", arena::planToJson(plan));
        writeFile("arena/results.csv", arena::resultsHeader());
    }

    static void addResult(const std::string& player, const std::string& game, std::int32_t points,
                          bool failed = false) {
        // The fields are filled by position, so these values must keep the order of the struct's
        // members.
        arena::GameResult result{
            player,
            game,
            failed ? record::GameEnd::BadMoveLine : record::GameEnd::MovesUsedUp,
            failed ? kHostile : "Hra byla ukoncena po vycerpani poctu tahu.",
            5,
            points,
            3,
            9,
            0};
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before the next look. Append mode keeps the earlier results.
        std::ofstream("arena/results.csv", std::ios::app) << arena::formatResultLine(result);
    }

    // `known` is the version the asker already has, or nothing on a first visit. The text is
    // searched before parsing, since parsing would turn an escaped '<' back into a plain one.
    static Json stateOf(LiveState& live, std::optional<std::uint64_t> known) {
        const std::string text = live.state(known);
        EXPECT_EQ(text.find('<'), std::string::npos) << "the state is safe inside a page";
        return Json::parse(text);
    }
};

TEST_F(LiveStateTest, TheFiguresComeOnlyWhenNewerThanTheOnesKnown) {
    LiveState live({"arena"}, LiveState::End::WhenAllPlayed, kEveryTime);
    addResult("a", "cascade", 30);
    const Json first = stateOf(live, std::nullopt);
    // Must stop the test on failure: reading a missing key of a const Json is undefined.
    ASSERT_TRUE(first.contains("summary"));
    EXPECT_EQ(first["summary"]["results"], 1);
    EXPECT_EQ(first["progress"]["results"], 1);
    EXPECT_EQ(first["progress"]["planned"], 4);
    EXPECT_EQ(first["live"], true);
    const auto version = first["version"].get<std::uint64_t>();

    const Json same = stateOf(live, version);
    EXPECT_FALSE(same.contains("summary"));
    EXPECT_EQ(same["version"], version);

    addResult("b", "cascade", 12, true);
    const Json newer = stateOf(live, version);
    ASSERT_TRUE(newer.contains("summary"));
    EXPECT_GT(newer["version"].get<std::uint64_t>(), version);
    // One row for each player, one column for each game, null where no result exists yet. The
    // failed game still counts with its 12 points.
    EXPECT_EQ(newer["summary"]["points"], Json::parse("[[30,null],[12,null]]"));
    EXPECT_EQ(newer["progress"]["errors"], 1);
    ASSERT_EQ(newer["errors"].size(), 1u);
    EXPECT_EQ(newer["errors"][0]["player"], "b");
    EXPECT_EQ(newer["errors"][0]["message"], kHostile);
}

TEST_F(LiveStateTest, DirectoriesPlayedElsewhereEndWhenEveryGameHasItsResult) {
    LiveState live({"arena"}, LiveState::End::WhenAllPlayed, kEveryTime);
    addResult("a", "cascade", 30);
    addResult("b", "cascade", 31);
    addResult("a", "four_colours", 20);
    // Three of the 4 planned results are in, so the state is still live; the fourth, added below,
    // ends it.
    EXPECT_EQ(stateOf(live, std::nullopt)["live"], true);
    EXPECT_NE(live.page().find("<html lang=\"en\" data-live=\"1\">"), std::string::npos);
    addResult("b", "four_colours", 21);
    const Json state = stateOf(live, std::nullopt);
    EXPECT_EQ(state["live"], false);
    EXPECT_EQ(state["progress"]["results"], 4);
    EXPECT_EQ(state["progress"]["leftSeconds"], 0.0);
    EXPECT_NE(live.page().find("<html lang=\"en\">"), std::string::npos);
}

TEST_F(LiveStateTest, AnArenaPlayedHereEndsWhenItSaysSoWithItsLastFigures) {
    // However slowly it looks, the end is looked at at once.
    LiveState live({"arena"}, LiveState::End::WhenTold, {std::chrono::hours(1), 50});
    for (const char* player : {"a", "b"}) {
        for (const char* game : {"cascade", "four_colours"}) {
            addResult(player, game, 10);
        }
    }
    EXPECT_EQ(stateOf(live, std::nullopt)["live"], true);  // every game played, not yet ended
    addResult("b", "four_colours", 99);                    // played again
    // Without this call the 99 just written would wait for the next look, up to an hour away. It
    // has to follow the last result, or the final figures could miss it.
    live.arenaEnded();
    const Json state = stateOf(live, std::nullopt);
    EXPECT_EQ(state["live"], false);
    // Row 1 is player b and column 1 is four_colours, where the replayed 99 replaces the 10.
    EXPECT_EQ(state["summary"]["points"][1][1], 99);
}

TEST_F(LiveStateTest, OnlyTheLatestErrorsAreShown) {
    LiveState live({"arena"}, LiveState::End::WhenAllPlayed, kEveryTime);
    // All the failures fall on one player and one game, with points from 0 to kShownErrors + 2.
    // The error list counts each failed line, though the summary keeps one result for the pair.
    for (std::size_t i = 0; i < kShownErrors + 3; ++i) {
        addResult("a", "cascade", static_cast<std::int32_t>(i), true);
    }
    const Json state = stateOf(live, std::nullopt);
    EXPECT_EQ(state["errors"].size(), kShownErrors);
    EXPECT_EQ(state["summary"]["points"][0][0], kShownErrors + 2);  // the last result stands
}

}  // namespace
}  // namespace glimmo::live_page
