// What a resume plays: late players join after the others, a rerun is counted
// and marked where it began, a player's own settings change only with its
// rerun, and whatever else differs is refused with its name.

#include "arena/resumed_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "arena/arena_error.h"

namespace glimmo::arena {
namespace {

using namespace std::chrono_literals;

ArenaPlan planOf(const std::vector<std::string>& players) {
    ArenaPlan plan;
    for (const auto& name : players) {
        plan.players.emplace_back(name, "./" + name);
    }
    plan.games = {{"g1", "/games/g1.txt"}, {"g2", "/games/g2.txt"}};
    plan.moves = 20;
    plan.settings = KeptSettings{true, {}, {"/usr/bin/glimmo_judge", 1000, 0xabc}, 180s, true};
    return plan;
}

// The message of the refusal; "" when the resume is accepted.
std::string refusal(const ArenaPlan& kept, const ArenaPlan& given,
                    const ResumeRequest& resume = {}) {
    try {
        resumedPlan(kept, given, resume, 7, "out");
        return "";
    } catch (const ArenaError& error) {
        return error.what();
    }
}

TEST(ResumedPlanTest, LatePlayersJoinAfterTheOthersEachTimeInACohortOfItsOwn) {
    ArenaPlan kept = planOf({"a", "b"});
    const ArenaPlan second = resumedPlan(kept, planOf({"c", "b", "a", "d"}), {}, 7, "out");
    ASSERT_EQ(second.players.size(), 4u);
    const std::vector<std::pair<std::string, int>> joined = {
        {"a", 0}, {"b", 0}, {"c", 1}, {"d", 1}};
    for (std::size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(second.players[i].name, joined[i].first);
        EXPECT_EQ(second.players[i].cohort, joined[i].second);
    }
    const ArenaPlan third = resumedPlan(second, planOf({"a", "b", "c", "d", "e"}), {}, 9, "out");
    EXPECT_EQ(third.players.back().cohort, 2);
    EXPECT_EQ(third.players[2].cohort, 1);
    // Nothing new: the kept plan itself.
    EXPECT_EQ(resumedPlan(third, planOf({"e", "d", "c", "b", "a"}), {}, 9, "out"), third);
}

TEST(ResumedPlanTest, ARerunIsCountedAndBeginsAtTheResultsWrittenSoFar) {
    ArenaPlan kept = planOf({"a", "b"});
    kept.players[1].rerun = 2;
    kept.players[1].rerunFromRow = 3;
    ArenaPlan given = planOf({"a", "b"});
    given.players[0].command = "./a --mended";
    given.players[0].build = "make";
    const ArenaPlan resumed = resumedPlan(kept, given, {{"a", "a"}}, 7, "out");
    EXPECT_EQ(resumed.players[0].command, "./a --mended");
    EXPECT_EQ(resumed.players[0].build, "make");
    EXPECT_EQ(resumed.players[0].rerun, 1);
    EXPECT_EQ(resumed.players[0].rerunFromRow, 7u);
    // Another player's rerun and its mark are kept as they were.
    EXPECT_EQ(resumed.players[1].rerun, 2);
    EXPECT_EQ(resumed.players[1].rerunFromRow, 3u);
    // A resume after it goes on with it: the same mark.
    EXPECT_EQ(resumedPlan(resumed, given, {}, 9, "out"), resumed);
}

TEST(ResumedPlanTest, WhatAResumeMayNotChangeIsRefusedWithItsName) {
    const std::vector<
        std::tuple<std::string, std::function<void(ArenaPlan&)>, ResumeRequest, std::string>>
        cases = {
            {"games",
             [](ArenaPlan& p) { p.games.pop_back(); },
             {},
             "out holds another arena (its games differ): give another --out, or the same games"},
            {"shard",
             [](ArenaPlan& p) {
                 p.shard = {1, 2};
             },
             {},
             "out holds shard 0/1 of this arena"},
            {"sequential test",
             [](ArenaPlan& p) {
                 p.sequential = SequentialTestSettings{0, 3, 0.05, 0.05};
             },
             {},
             "out was started with no --until-settled: resume it with the same, or give another "
             "--out"},
            {"a setting",
             [](ArenaPlan& p) { p.settings->limits.diskMib = 1; },
             {},
             "out was started with --disk 256, now 1: resume it with the same settings, or give "
             "another --out"},
            {"a player left out",
             [](ArenaPlan& p) { p.players.pop_back(); },
             {},
             "out holds player b, which is not given: give every player of it again (players "
             "may join an arena, never leave it), or another --out"},
            {"a player's allowed paths, not rerun",
             [](ArenaPlan& p) { p.players[1].allowed = {"/srv"}; },
             {{"a"}},
             "out was started with player b's allowed paths (none), now /srv: give --rerun b to "
             "play its games again so, or resume with the same"},
            {"a player's allowed paths, rerun",
             [](ArenaPlan& p) { p.players[1].allowed = {"/srv"}; },
             {{"b"}},
             ""},
            {"a rerun of no player",
             [](ArenaPlan&) {},
             {{"c"}},
             "--rerun c: out has no such player (a player new to it plays its games anyway)"},
            {"a rerun of a late player",
             [](ArenaPlan& p) { p.players.emplace_back("c", "./c"); },
             {{"c"}},
             "--rerun c: out has no such player (a player new to it plays its games anyway)"},
        };
    for (const auto& [name, change, resume, message] : cases) {
        ArenaPlan given = planOf({"a", "b"});
        change(given);
        EXPECT_EQ(refusal(planOf({"a", "b"}), given, resume), message) << name;
    }
}

// An arena played until settled is a test of A against B: no player joins
// it, and the two keep their places.
TEST(ResumedPlanTest, AnArenaPlayedUntilSettledKeepsItsTwoPlayersInTheirPlaces) {
    ArenaPlan kept = planOf({"a", "b"});
    kept.sequential = SequentialTestSettings{0, 3, 0.05, 0.05};
    ArenaPlan joined = kept;
    joined.players.emplace_back("c", "./c");
    ArenaPlan swapped = kept;
    std::swap(swapped.players[0], swapped.players[1]);
    for (const ArenaPlan& given : {joined, swapped}) {
        EXPECT_EQ(refusal(kept, given),
                  "out is played until settled between a (A) and b (B): give these two, in this "
                  "order, or another --out");
    }
    EXPECT_EQ(refusal(kept, kept), "");
}

// An arena.json written before the settings were kept: its commands are
// compared, its settings and the players' own others are not, and the
// settings given are kept from then on.
TEST(ResumedPlanTest, AnOlderArenaJsonKeepsTheSettingsFromThisResumeOn) {
    ArenaPlan older = planOf({"a", "b"});
    older.settings.reset();
    ArenaPlan given = planOf({"a", "b"});
    given.players[0].allowed = {"/srv"};
    const ArenaPlan resumed = resumedPlan(older, given, {}, 7, "out");
    EXPECT_EQ(resumed.settings, given.settings);
    EXPECT_EQ(resumed.players[0].allowed, given.players[0].allowed);
    given.players[0].command = "./other";
    EXPECT_EQ(refusal(older, given).rfind("out was started with player a's command \"./a\"", 0),
              0u);
}

}  // namespace
}  // namespace glimmo::arena
