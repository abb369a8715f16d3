/*
 * Checks how an arena's plan is parsed, built, split into shards and kept as JSON. planOf makes
 * small plans of known size, so the tests can compute each pair's position by hand and count that
 * the shards together miss none and repeat none. The JSON tests write a valid plan, change it and
 * read it back, expecting either an equal plan or an ArenaError. The last tests compare plans for
 * being the same arena and collect game files from a scratch directory.
 */
#include "arena/arena_plan.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "arena/arena_error.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

TEST(ArenaPlanTest, PlayerSpecifications) {
    struct Case {
        std::string definition;
        bool accepted;
        std::string name;
        std::string command;
    };
    // The first = ends the name, so x=y stays in the command of v2_fast-1. A name with a space, a
    // slash or a non-ASCII letter is refused, as is an empty one, and so is a command that is
    // empty or only spaces.
    const std::vector<Case> cases = {
        {"greedy=./greedy", true, "greedy", "./greedy"},
        {"v2_fast-1=sh a.sh x=y", true, "v2_fast-1", "sh a.sh x=y"},
        {"=sh a.sh", false, "", ""},
        {"a b=sh a.sh", false, "", ""},
        {"caf\xc3\xa9=true", false, "", ""},
        {"x/y=true", false, "", ""},
        {"lone", false, "", ""},
        {"empty=", false, "", ""},
        {"blank=  ", false, "", ""},
        // A name is a directory's: at most 255 characters.
        {std::string(255, 'a') + "=true", true, std::string(255, 'a'), "true"},
        {std::string(256, 'a') + "=true", false, "", ""},
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            const Player player = parsePlayer(c.definition);
            EXPECT_EQ(player.name, c.name);
            EXPECT_EQ(player.command, c.command);
        } else {
            EXPECT_THROW(parsePlayer(c.definition), ArenaError) << c.definition;
        }
    }
}

TEST(ArenaPlanTest, ShardSpecifications) {
    EXPECT_EQ(parseShard("0/1").count, 1);
    EXPECT_EQ(parseShard("3/4").index, 3);
    // The index counts from 0 and must stay below the count, so 4/4 is refused while 3/4 passes.
    // Signs, missing numbers and trailing characters are refused too, so a parser that stops at
    // the first non-digit would fail on 1/4x.
    for (const char* bad : {"4/4", "-1/4", "1/0", "1", "a/b", "1/4x", "+1/4", "1/", "/4", ""}) {
        EXPECT_THROW(parseShard(bad), ArenaError) << bad;
    }
}

// "g3" and the like, appended rather than built by "g" + std::to_string(3), on
// which GCC 12 at -O3 gives a false -Wrestrict warning.
std::string numbered(const char* prefix, std::size_t number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// Games are named g0, g1 and so on and players p0, p1, in index order, and the plan's moves are
// 50. A later test relies on these names when it renames the second player to p0 to force a
// repeat.
ArenaPlan planOf(std::size_t games, std::size_t players, Shard shard = {}) {
    std::vector<Game> allGames;
    for (std::size_t g = 0; g < games; ++g) {
        const std::string name = numbered("g", g);
        allGames.push_back({name, "/games/" + name + ".txt"});
    }
    std::vector<Player> allPlayers;
    for (std::size_t p = 0; p < players; ++p) {
        allPlayers.push_back({numbered("p", p), "./p"});
    }
    return makePlan(allGames, allPlayers, 50, shard);
}

TEST(ArenaPlanTest, ShardsTogetherHoldEveryPairExactlyOnce) {
    for (int count = 1; count <= 7; ++count) {
        // A multiset keeps repeats: its size shows that 15 pairs came, 5 games times 3 players,
        // and the set made from it below shows that they are 15 different ones.
        std::multiset<std::size_t> positions;
        for (int index = 0; index < count; ++index) {
            for (const Pair& pair : shardPairs(planOf(5, 3, {index, count}))) {
                EXPECT_EQ(pair.position % static_cast<std::size_t>(count),
                          static_cast<std::size_t>(index));
                // Pairs are numbered game by game: game 2 with player 1 is at 2 * 3 + 1 = 7, and
                // with 4 shards 7 % 4 = 3 gives it to shard 3.
                EXPECT_EQ(pair.position, pair.game * 3 + pair.player);
                positions.insert(pair.position);
            }
        }
        ASSERT_EQ(positions.size(), 15u) << count;
        EXPECT_EQ(std::set<std::size_t>(positions.begin(), positions.end()).size(), 15u);
    }
}

// Until settled, a shard takes whole games: both players of each of its games.
TEST(ArenaPlanTest, ShardsOfAnArenaUntilSettledTakeWholeGames) {
    for (int count = 1; count <= 4; ++count) {
        std::multiset<std::size_t> positions;
        for (int index = 0; index < count; ++index) {
            ArenaPlan plan = planOf(7, 2, {index, count});
            plan.sequential = SequentialTestSettings{0, 3, 0.05, 0.05};
            std::vector<std::size_t> games;
            for (const Pair& pair : shardPairs(plan)) {
                // The share goes by game here, not by position: with 2 shards game 3 belongs to
                // shard 1 with both its pairs, at positions 6 and 7.
                EXPECT_EQ(pair.game % static_cast<std::size_t>(count),
                          static_cast<std::size_t>(index));
                EXPECT_EQ(pair.position, pair.game * 2 + pair.player);
                positions.insert(pair.position);
                games.push_back(pair.game);
            }
            // The two pairs of a game must stand next to each other. The ASSERT stops the test at
            // an odd count before games[i + 1] reads past the end.
            for (std::size_t i = 0; i < games.size(); i += 2) {
                ASSERT_LT(i + 1, games.size());
                EXPECT_EQ(games[i], games[i + 1]);
            }
        }
        ASSERT_EQ(positions.size(), 14u) << count;
        EXPECT_EQ(std::set<std::size_t>(positions.begin(), positions.end()).size(), 14u);
    }
}

TEST(ArenaPlanTest, PlanRefusesRepeatedPlayersAndEmptyLists) {
    EXPECT_THROW(makePlan({{"g", "/g.txt"}}, {{"a", "x"}, {"a", "y"}}, 5, {}), ArenaError);
    EXPECT_THROW(makePlan({}, {{"a", "x"}}, 5, {}), ArenaError);
    EXPECT_THROW(makePlan({{"g", "/g.txt"}}, {}, 5, {}), ArenaError);
    const SequentialTestSettings test{0, 3, 0.05, 0.05};
    // A sequential test needs exactly two players, so one and three are refused and two pass.
    EXPECT_THROW(makePlan({{"g", "/g.txt"}}, {{"a", "x"}}, 5, {}, test), ArenaError);
    EXPECT_THROW(makePlan({{"g", "/g.txt"}}, {{"a", "x"}, {"b", "y"}, {"c", "z"}}, 5, {}, test),
                 ArenaError);
    EXPECT_NO_THROW(makePlan({{"g", "/g.txt"}}, {{"a", "x"}, {"b", "y"}}, 5, {}, test));
}

TEST(ArenaPlanTest, ArenaJsonKeepsThePlan) {
    ArenaPlan plan = planOf(2, 3, {1, 3});
    plan.players[0].command = "sh 'it''s' \"quoted\" \\ back";
    plan.players[1].allowed = {"/opt/p1", "/srv/data"};
    plan.players[1].passedVariables = {"PYTHONPATH"};
    plan.players[1].build = "make -C /src/p1";
    plan.players[1].buildTimeLimitSeconds = 60;
    plan.players[1].rerun = 2;
    // Past 32 bits, whose largest unsigned value is 4294967295, so the row must be kept in a wider
    // type.
    plan.players[1].rerunFromRow = 5000000000;
    plan.players[2].cohort = 1;
    EXPECT_EQ(planFromJson(planToJson(plan)), plan);
    // The judge's last number has its top bit set, so it would not fit a signed 64-bit integer on
    // the way through JSON.
    plan.settings = KeptSettings{true,
                                 {512, 32, 8, 100, 300},
                                 {"/usr/bin/glimmo_judge", 123456, 0xfedcba9876543210u},
                                 std::chrono::milliseconds(1500),
                                 true};
    EXPECT_EQ(planFromJson(planToJson(plan)), plan);
    EXPECT_FALSE(planFromJson(planToJson(plan)).sequential.has_value());
    // A plan with a sequential test takes two players and no late ones; the third player goes, and
    // with it the only cohort set above.
    plan.players.pop_back();
    plan.sequential = SequentialTestSettings{-1.5, 0.1, 0.01, 0.2};
    EXPECT_EQ(planFromJson(planToJson(plan)), plan);
    EXPECT_EQ(sequentialOptions(plan), "--until-settled -1.5,0.1 --alpha 0.01 --beta 0.2");
    nlohmann::json json = nlohmann::json::parse(planToJson(plan));
    json["until_settled"]["beta"] = 0.5;
    EXPECT_THROW(planFromJson(json.dump()), ArenaError);
    // Back to a value that is accepted, so that the next refusal comes from the missing player
    // alone.
    json["until_settled"]["beta"] = 0.05;
    json["players"].erase(1);
    EXPECT_THROW(planFromJson(json.dump()), ArenaError);
    json = nlohmann::json::parse(planToJson(plan));
    json["settings"]["judge"]["fnv1a"] = "not hex";
    EXPECT_THROW(planFromJson(json.dump()), ArenaError);
    EXPECT_THROW(planFromJson("{\"moves\": 3}"), ArenaError);
    EXPECT_THROW(planFromJson("not json"), ArenaError);
}

// What an arena.json of an arena begun before the settings, the players' own
// settings, cohorts and reruns were kept reads as: none of them.
TEST(ArenaPlanTest, AnOlderArenaJsonReadsAsKeepingNoSettings) {
    const ArenaPlan read = planFromJson(
        R"({"moves": 7, "shard": {"index": 0, "count": 1},
            "players": [{"name": "a", "command": "./a"}],
            "games": [{"name": "g", "path": "/g.txt"}]})");
    EXPECT_FALSE(read.settings.has_value());
    ASSERT_EQ(read.players.size(), 1u);
    // Compared with a player built from name and command alone, so each field missing in the JSON
    // must read as its default.
    EXPECT_EQ(read.players[0], Player("a", "./a"));
}

// An arena.json is read back only as a plan an arena could have written: its
// names become paths under the arena's directory, its shard count a divisor.
TEST(ArenaPlanTest, ArenaJsonThatNoArenaWritesIsRefused) {
    // The numbers past 32 bits would look valid when cut: 4294967297 would become 1 move and
    // 4294967296 cohort 0, so only a range check before the conversion refuses them.
    const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> changes = {
        {"a player's name that leaves the directory",
         [](nlohmann::json& j) { j["players"][0]["name"] = "../x"; }},
        {"a player named twice", [](nlohmann::json& j) { j["players"][1]["name"] = "p0"; }},
        {"an empty name", [](nlohmann::json& j) { j["players"][0]["name"] = ""; }},
        {"a name too long for a directory",
         [](nlohmann::json& j) { j["players"][0]["name"] = std::string(256, 'a'); }},
        {"a game's name too long for a directory",
         [](nlohmann::json& j) { j["games"][0]["name"] = std::string(256, 'g'); }},
        {"a blank command", [](nlohmann::json& j) { j["players"][0]["command"] = " "; }},
        {"a game's name that leaves the directory",
         [](nlohmann::json& j) { j["games"][0]["name"] = ".."; }},
        {"a game's name with a slash", [](nlohmann::json& j) { j["games"][0]["name"] = "a/b"; }},
        {"a game at a relative path", [](nlohmann::json& j) { j["games"][0]["path"] = "g.txt"; }},
        {"no players", [](nlohmann::json& j) { j["players"] = nlohmann::json::array(); }},
        {"no games", [](nlohmann::json& j) { j["games"] = nlohmann::json::array(); }},
        {"a shard count of 0",
         [](nlohmann::json& j) {
             j["shard"] = {{"index", 0}, {"count", 0}};
         }},
        {"a shard past its count",
         [](nlohmann::json& j) {
             j["shard"] = {{"index", 2}, {"count", 2}};
         }},
        {"negative moves", [](nlohmann::json& j) { j["moves"] = -1; }},
        {"a negative rerun count", [](nlohmann::json& j) { j["players"][0]["rerun"] = -1; }},
        {"a build time limit of 0",
         [](nlohmann::json& j) { j["players"][0]["build_time_limit"] = 0; }},
        {"moves that are no whole number", [](nlohmann::json& j) { j["moves"] = 1.5; }},
        {"moves past any whole number", [](nlohmann::json& j) { j["moves"] = 1.9e124; }},
        {"moves past 32 bits", [](nlohmann::json& j) { j["moves"] = 4294967297LL; }},
        {"a cohort past 32 bits",
         [](nlohmann::json& j) { j["players"][1]["cohort"] = 4294967296LL; }},
        {"a rerun row below 0", [](nlohmann::json& j) { j["players"][0]["rerun_from_row"] = -1; }},
    };
    const std::string written = planToJson(planOf(2, 2));
    EXPECT_NO_THROW(planFromJson(written));
    for (const auto& [what, change] : changes) {
        nlohmann::json json = nlohmann::json::parse(written);
        change(json);
        EXPECT_THROW(planFromJson(json.dump()), ArenaError) << what;
    }
}

// Players join in order: those of the first start come first, a late one
// after every other, and an arena played until settled has none.
TEST(ArenaPlanTest, ArenaJsonWithCohortsOutOfOrderIsRefused) {
    // {1, 1} has nobody from the first start, {0, 2, 1} goes back from 2 to 1, and {0, -1} is
    // below 0.
    for (const std::vector<int>& cohorts :
         std::vector<std::vector<int>>{{1, 1}, {0, 2, 1}, {0, -1}}) {
        ArenaPlan plan = planOf(1, cohorts.size());
        for (std::size_t i = 0; i < cohorts.size(); ++i) {
            plan.players[i].cohort = cohorts[i];
        }
        EXPECT_THROW(planFromJson(planToJson(plan)), ArenaError) << cohorts.size();
    }
    // Cohorts 0 and 1 are in order here, so the sequential test alone is the reason for the
    // refusal.
    ArenaPlan settled = planOf(1, 2);
    settled.sequential = SequentialTestSettings{0, 3, 0.05, 0.05};
    settled.players[1].cohort = 1;
    EXPECT_THROW(planFromJson(planToJson(settled)), ArenaError);
}

// Players who joined later come after every pair of those before them, each
// on all the games in turn: every pair keeps its position, so that each shard
// keeps its share of the arena as it was.
TEST(ArenaPlanTest, LatePlayersKeepEveryShardsShareOfTheEarlierPairs) {
    for (int count = 1; count <= 5; ++count) {
        std::set<std::size_t> all;
        for (int index = 0; index < count; ++index) {
            // Both plans use the same shard: 5 games with 3 players give 15 pairs, and three late
            // players add 15 more, 30 in all.
            const ArenaPlan before = planOf(5, 3, {index, count});
            ArenaPlan after = planOf(5, 6, {index, count});
            after.players[3].cohort = 1;
            after.players[4].cohort = 1;
            after.players[5].cohort = 2;
            const std::vector<Pair> earlier = shardPairs(before);
            const std::vector<Pair> now = shardPairs(after);
            ASSERT_GE(now.size(), earlier.size());
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (i < earlier.size()) {
                    EXPECT_EQ(now[i].position, earlier[i].position);
                    EXPECT_EQ(now[i].player, earlier[i].player);
                } else {
                    EXPECT_GE(now[i].player, 3u) << "an earlier pair after a late one";
                    // Late players are numbered player by player, not game by game: player 3
                    // starts at 3 * 5 + 0 = 15, just after the earlier positions 0 to 14, and
                    // player 4 on game 2 is at 22.
                    EXPECT_EQ(now[i].position, now[i].player * 5 + now[i].game);
                }
                EXPECT_EQ(now[i].position % static_cast<std::size_t>(count),
                          static_cast<std::size_t>(index));
                // insert gives false for a position already taken, by this shard or an earlier
                // one; with the total of 30 below, each pair is held exactly once.
                EXPECT_TRUE(all.insert(now[i].position).second);
            }
        }
        EXPECT_EQ(all.size(), 30u);
    }
}

TEST(ArenaPlanTest, ShardsOfOneArenaAreTheSameArenaWhateverTheirLatePlayers) {
    const ArenaPlan plan = planOf(2, 2);
    // Builds a plan with one player for each cohort given, so the list sets both how many players
    // there are and who came late.
    const auto joined = [](std::vector<int> cohorts) {
        ArenaPlan other = planOf(2, cohorts.size());
        for (std::size_t i = 0; i < cohorts.size(); ++i) {
            other.players[i].cohort = cohorts[i];
        }
        other.shard = {1, 2};                      // shards differ by nature
        other.players[0].command = "./elsewhere";  // commands are the resume's to check
        return other;
    };
    ArenaPlan moreMoves = plan;
    moreMoves.moves += 1;
    ArenaPlan otherGames = plan;
    otherGames.games.pop_back();
    ArenaPlan renamed = plan;
    renamed.players[1].name = "q";
    // The last field is the answer expected. A late player on one side only does not matter,
    // whatever its cohort number, while one with cohort 0 must be in both; a changed number of
    // moves, list of games or player name makes another arena.
    const std::vector<std::tuple<std::string, ArenaPlan, bool>> cases = {
        {"itself", plan, true},
        {"another shard, another command", joined({0, 0}), true},
        {"a late player", joined({0, 0, 1}), true},
        {"two late players, joined at once or not", joined({0, 0, 2, 5}), true},
        {"a late player, there from the start here", joined({0, 0, 0}), false},
        {"a player there from the start, late here", joined({0, 1}), false},
        {"a player of the first start missing", joined({0}), false},
        {"other moves", moreMoves, false},
        {"other games", otherGames, false},
        {"another player", renamed, false},
    };
    for (const auto& [name, other, same] : cases) {
        // Asked both ways round, since the answer must not depend on which plan comes first.
        EXPECT_EQ(sameArena(plan, other), same) << name;
        EXPECT_EQ(sameArena(other, plan), same) << name;
    }
}

using CollectGamesTest = ScratchDirectoryTest;

TEST_F(CollectGamesTest, DirectoriesGiveTheirTxtFilesSortedByName) {
    std::filesystem::create_directories("set");
    for (const char* name : {"set/b.txt", "set/a.txt", "set/c.TXT", "set/notes.md", "x.txt"}) {
        writeFile(name, "");
    }
    // The order of the arguments stays, so x comes before the files of set, which are sorted among
    // themselves. c.TXT is left out, as the ending is matched by case, and so is notes.md.
    const auto games = collectGames({"x.txt", "set"});
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].name, "x");
    EXPECT_EQ(games[1].name, "a");
    EXPECT_EQ(games[2].name, "b");
    EXPECT_EQ(games[1].path, (directory() / "set/a.txt").string());

    EXPECT_THROW(collectGames({"set", "set/a.txt"}), ArenaError);  // "a" twice
    EXPECT_THROW(collectGames({"missing.txt"}), ArenaError);
    std::filesystem::create_directories("empty");
    EXPECT_THROW(collectGames({"empty"}), ArenaError);
}

}  // namespace
}  // namespace glimmo::arena
