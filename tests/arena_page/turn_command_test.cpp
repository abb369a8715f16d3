// The glimmo turn command that the arena page shows at each turn of a game:
// the player's command as the arena ran it, with glimmo sandbox's options when
// the arena was sandboxed and the build directory of a player with a build,
// each word quoted by the shell quoting of sandbox::shellWord.

#include "arena_page/turn_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arena/player_preparation.h"
#include "sandbox/shell_quote.h"

namespace glimmo::arena_page {
namespace {

using sandbox::shellWord;

const std::string kGame = "/games/my game.txt";
const std::string kRecord = "arena/runs/p/my game/zaznam.txt";
const std::string kCommand = "python3 '/players/it'\\''s.py'";

arena::ArenaPlan planOf(arena::Player player, bool sandboxed) {
    arena::ArenaPlan plan;
    plan.players = {arena::Player("other", "true"), std::move(player)};
    if (sandboxed) {
        arena::KeptSettings settings;
        settings.sandbox = true;
        settings.limits.memoryMib = 512;
        plan.settings = settings;
    }
    return plan;
}

TEST(TurnCommand, AsTheArenaRanThePlayer) {
    const std::string turn = "glimmo turn " + shellWord(kGame) + " " + shellWord(kRecord);
    arena::Player plain("p", kCommand);
    arena::Player confined = plain;
    confined.allowed = {"/data/it's"};
    confined.passedVariables = {"SEED"};
    arena::Player built = plain;
    built.build = "make";
    const std::string build =
        std::filesystem::absolute(arena::buildDirectory("arena", "p")).lexically_normal().string();
    const struct {
        const char* name;
        arena::ArenaPlan plan;
        std::string before;
        std::string after;
    } cases[] = {
        {"plain", planOf(plain, false), turn, "-- " + shellWord(kCommand)},
        {"sandboxed", planOf(confined, true), turn,
         "--sandbox --allow " + shellWord("/data/it's") + " --env SEED --memory 512 -- " +
             shellWord(kCommand)},
        {"built", planOf(built, false), "env " + shellWord("GLIMMO_BUILD=" + build) + " " + turn,
         "-- " + shellWord(kCommand)},
        {"built_sandboxed", planOf(built, true),
         "env " + shellWord("GLIMMO_BUILD=" + build) + " " + turn,
         "--sandbox --env GLIMMO_BUILD --memory 512 -- " + shellWord(kCommand)},
    };
    for (const auto& c : cases) {
        const auto command = turnCommand(c.plan, "arena", "p", kGame, kRecord);
        ASSERT_TRUE(command) << c.name;
        EXPECT_EQ(command->beforeTurn, c.before) << c.name;
        EXPECT_EQ(command->afterTurn, c.after) << c.name;
    }
    EXPECT_FALSE(turnCommand(planOf(plain, false), "arena", "q", kGame, kRecord));
}

}  // namespace
}  // namespace glimmo::arena_page
