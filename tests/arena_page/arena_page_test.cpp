#include "arena_page/arena_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/arena_plan.h"
#include "arena/results_file.h"
#include "arena_page/run_data.h"
#include "record/endings.h"
#include "record/scripted_game.h"
#include "sandbox/shell_quote.h"
#include "support/scratch_directory.h"
#include "texts/glosses.h"
#include "texts/judge_texts.h"

namespace glimmo::arena_page {
namespace {

namespace fs = std::filesystem;

const std::string kCascade = std::string(GLIMMO_SOURCE_DIR) + "/examples/games/cascade.txt";
const std::string kFourColours =
    std::string(GLIMMO_SOURCE_DIR) + "/tests/replay/games/four_colours.txt";
constexpr std::int32_t kMoves = 5;
const std::string kBadMoveLine =
    std::string(texts::kFailureEndPrefix) + "Nelze nacist radek s popisem tahu!";
// The judge's standard error of b's game of cascade: more than the page shows.
const std::string kStderr = "</script><script>alert(1)</script>" + std::string(3000, 'x');

// An arena directory of two players on two games, as the arena leaves it, with
// records played by a scripted player: player b's game of cascade ends with a
// bad move line at its second turn, and its record of four_colours is a link
// to player a's.
class ArenaPageTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        const auto plan = arena::makePlan(
            arena::collectGames({kCascade, kFourColours}),
            {arena::parsePlayer("a=true"), arena::parsePlayer("b=true")}, kMoves, arena::Shard{});
        fs::create_directory("arena");
        writeFile("arena/arena.json", arena::planToJson(plan));
        std::string results = arena::resultsHeader();
        for (const auto& player : plan.players) {
            for (const auto& game : plan.games) {
                const fs::path run = fs::path("arena/runs") / player.name / game.name;
                fs::create_directories(run);
                const fs::path back = fs::current_path();
                fs::current_path(run);
                const bool failing = player.name == "b" && game.name == "cascade";
                test_support::ScriptedTurn badLine;
                badLine.stop = test_support::ScriptedTurn::Stop::NoMove;
                badLine.noMoveMessage = "Nelze nacist radek s popisem tahu!";
                const auto end = test_support::playScriptedGame(
                    game.path, kMoves,
                    failing ? std::vector{test_support::ScriptedTurn{}, badLine}
                            : std::vector<test_support::ScriptedTurn>{});
                fs::current_path(back);
                results += arena::formatResultLine(
                    {player.name, game.name,
                     failing ? record::GameEnd::BadMoveLine : record::GameEnd::MovesUsedUp,
                     end.endMessage, end.movesPlayed, end.points, 7, 9, 0});
            }
        }
        fs::remove("arena/runs/b/four_colours/zaznam.txt");
        fs::create_symlink(fs::absolute("arena/runs/a/four_colours/zaznam.txt"),
                           "arena/runs/b/four_colours/zaznam.txt");
        writeFile("arena/results.csv", results);
        fs::create_directories("arena/judge/b/cascade");
        writeFile("arena/judge/b/cascade/stderr.txt", kStderr);
    }

    static std::string page(std::size_t replayLimit) {
        const auto loaded = arena::loadArenaResults({"arena"}, true);
        const auto standings = arena::rankPlayers(loaded.players, std::nullopt);
        const auto comparisons = arena::comparePlayers(loaded.players);
        return arenaPage({loaded, standings, comparisons, "Arena <b>", replayLimit});
    }
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

// The command that the page names for a game, each word quoted by the one
// quoting of the shell's words.
std::string commandOf(const std::string& player, const std::string& game,
                      const std::string& gamePath) {
    return "glimmo replay " + sandbox::shellWord(gamePath) + " " +
           sandbox::shellWord("arena/runs/" + player + "/" + game + "/zaznam.txt") + " -o " +
           sandbox::shellWord(player + "-" + game + ".html");
}

// The JSON of the page's <script type="application/json"> element of that id.
nlohmann::json element(const std::string& page, const std::string& id) {
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t start = page.find(open);
    EXPECT_NE(start, std::string::npos) << id;
    const std::size_t from = start + open.size();
    return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
}

TEST_F(ArenaPageTest, EachGameFileOnceAndEachRecordWithoutIt) {
    const std::string html = page(kEmbeddedReplayLimit);
    EXPECT_EQ(count(html, "json\" id=\"game-"), 2u);
    EXPECT_EQ(count(html, "json\" id=\"run-"), 4u);
    EXPECT_NE(html.find("<title>Arena &lt;b&gt;</title>"), std::string::npos);
    const auto summary = element(html, "arena-data");
    EXPECT_EQ(summary["embedded"], true);
    EXPECT_EQ(summary["players"], nlohmann::json::parse(R"(["a", "b"])"));
    EXPECT_EQ(summary["games"], nlohmann::json::parse(R"(["cascade", "four_colours"])"));
    EXPECT_EQ(element(html, "game-1")["refill"].size(), 8u);

    const auto run = element(html, "run-0-1");
    EXPECT_EQ(run["refused"], "");
    EXPECT_EQ(run["record"]["turns"], kMoves);
    EXPECT_FALSE(run["record"].contains("board"));  // the game's, in game-1
    EXPECT_FALSE(run["record"].contains("refill"));
    EXPECT_FALSE(run.contains("command"));  // shown by the page itself

    // Only b's game of cascade ended in an error; which endings are errors is
    // the page's data.
    for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t g = 0; g < 2; ++g) {
            const auto ending = summary["endings"][summary["ends"][p][g].get<std::size_t>()];
            EXPECT_EQ(ending["error"], p == 1 && g == 0) << p << " " << g;
        }
    }
    EXPECT_EQ(summary["endings"].size(), record::kGameEndCount);

    // A game that ended in an error: the judge's message and the start of its
    // stderr, kept as text inside the page's script element.
    const auto failed = element(html, "run-1-0");
    EXPECT_EQ(failed["error"], true);
    EXPECT_EQ(failed["message"], texts::withGloss(kBadMoveLine));
    EXPECT_EQ(failed["stderr"], kStderr.substr(0, kStderrExcerpt));
    EXPECT_EQ(failed["record"]["turns"], 2);
    EXPECT_EQ(failed["turnCommand"][0], "glimmo turn " + sandbox::shellWord(kCascade) + " " +
                                            sandbox::shellWord("arena/runs/b/cascade/zaznam.txt"));
    EXPECT_EQ(failed["turnCommand"][1], "-- true");
    EXPECT_EQ(count(html, "</script><script>alert"), 0u);

    // A record that is a link is not followed.
    const auto linked = element(html, "run-1-1");
    EXPECT_TRUE(linked["record"].is_null());
    EXPECT_NE(linked["refused"].get<std::string>().find("zaznam.txt"), std::string::npos)
        << linked["refused"];
    EXPECT_EQ(linked["command"], commandOf("b", "four_colours", kFourColours));
}

TEST_F(ArenaPageTest, PastTheLimitNoGameIsEmbedded) {
    const std::string html = page(100);
    EXPECT_EQ(count(html, "json\" id=\"game-"), 0u);
    // Only a game that ended in an error keeps data of its own then.
    EXPECT_EQ(count(html, "json\" id=\"run-"), 1u);
    const auto run = element(html, "run-1-0");
    EXPECT_TRUE(run["record"].is_null());
    EXPECT_EQ(run["message"], texts::withGloss(kBadMoveLine));
    const auto summary = element(html, "arena-data");
    EXPECT_EQ(summary["embedded"], false);
    // Every game's command, per player and game as in the summary.
    const auto commands = element(html, "commands");
    EXPECT_EQ(
        commands,
        nlohmann::json::array({
            {commandOf("a", "cascade", kCascade), commandOf("a", "four_colours", kFourColours)},
            {commandOf("b", "cascade", kCascade), commandOf("b", "four_colours", kFourColours)},
        }));
    EXPECT_EQ(run["command"], commands[1][0]);
}

TEST_F(ArenaPageTest, PastTheResultLimitThePageHoldsTheTalliesAlone) {
    // Beside the four games played, each player's results of games without
    // records, up to one past the limit.
    std::string more;
    const std::size_t extra = (kDetailedResultLimit - 4) / 2 + 1;
    for (std::size_t g = 0; g < extra; ++g) {
        for (const char* player : {"a", "b"}) {
            more += arena::formatResultLine({player, "extra" + std::to_string(g),
                                             record::GameEnd::MovesUsedUp,
                                             "Hra byla ukoncena po vycerpani poctu tahu.", kMoves,
                                             static_cast<std::int32_t>(g % 7), 1, 1, 0});
        }
    }
    writeFile("arena/results.csv", readFile("arena/results.csv") + more);
    const auto loaded = loadPageResults({"arena"});
    ASSERT_FALSE(holdsGameDetails(loaded.resultCount));
    EXPECT_TRUE(loaded.results.empty()) << "the results themselves are not kept";
    const auto standings = arena::rankPlayers(loaded.players, std::nullopt);
    const auto comparisons = arena::comparePlayers(loaded.players);
    const std::string html = arenaPage({loaded, standings, comparisons, "Arena"});

    EXPECT_EQ(count(html, "json\" id=\"game-"), 0u);
    EXPECT_EQ(count(html, "json\" id=\"run-"), 0u);
    EXPECT_EQ(count(html, "json\" id=\"commands\""), 0u);
    const auto summary = element(html, "arena-data");
    EXPECT_EQ(summary["details"], false);
    EXPECT_EQ(summary["results"], 4 + 2 * extra);
    EXPECT_EQ(summary["planned"], 4);
    EXPECT_EQ(summary["errorsCommand"], "glimmo arena report arena --errors");
    ASSERT_EQ(summary["points"].size(), 2u);
    ASSERT_EQ(summary["points"][1].size(), 2 + extra);
    EXPECT_EQ(summary["points"][1][2 + 9], 2);  // extra9's points, 9 % 7
    EXPECT_EQ(summary["ends"][1][0], static_cast<int>(record::GameEnd::BadMoveLine));
    EXPECT_EQ(summary["bands"].size(), 2u);
}

}  // namespace
}  // namespace glimmo::arena_page
