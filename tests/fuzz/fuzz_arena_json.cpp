// Arbitrary bytes as an arena's arena.json, read back on every resume and
// report. Every input is either refused with the arena's error or read into a
// plan that an arena could have written: its names are names (a player's
// letters, digits, '_' and '-'; a game's a file name), so that no path made
// of them leaves the arena's directory; its shard is one of its count; its
// numbers are in their ranges. A plan read is written back and read again to
// the same plan.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/arena_plan.h"
#include "fuzz/fuzz_check.h"

namespace {

using glimmo::arena::ArenaPlan;
using glimmo::fuzz::printable;

bool isPlayerName(const std::string& name) {
    return !name.empty() && name.size() <= glimmo::arena::kMaxNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

bool isFileName(const std::string& name) {
    return !name.empty() && name.size() <= glimmo::arena::kMaxNameBytes && name != "." &&
           name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
               return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
           });
}

void checkWritable(const ArenaPlan& plan) {
    GLIMMO_FUZZ_CHECK(plan.moves >= 0, "a negative number of moves");
    GLIMMO_FUZZ_CHECK(
        plan.shard.count >= 1 && plan.shard.index >= 0 && plan.shard.index < plan.shard.count,
        "shard " + std::to_string(plan.shard.index) + "/" + std::to_string(plan.shard.count));
    GLIMMO_FUZZ_CHECK(!plan.players.empty() && !plan.games.empty(),
                      "an arena without players or games");
    std::set<std::string> names;
    for (const auto& player : plan.players) {
        GLIMMO_FUZZ_CHECK(isPlayerName(player.name),
                          "a player named \"" + printable(player.name) + "\"");
        GLIMMO_FUZZ_CHECK(names.insert(player.name).second, "a player named twice: " + player.name);
        GLIMMO_FUZZ_CHECK(player.command.find_first_not_of(" \t") != std::string::npos,
                          "a player without a command");
        GLIMMO_FUZZ_CHECK(
            player.cohort >= 0 && player.rerun >= 0 && player.buildTimeLimitSeconds >= 1,
            "a player's counts out of range");
    }
    for (const auto& game : plan.games) {
        GLIMMO_FUZZ_CHECK(isFileName(game.name), "a game named \"" + printable(game.name) + "\"");
        GLIMMO_FUZZ_CHECK(!game.path.empty() && game.path.front() == '/',
                          "a game at a relative path");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ArenaPlan plan;
    try {
        plan = glimmo::arena::planFromJson(text);
    } catch (const glimmo::arena::ArenaError&) {
        return 0;
    }
    checkWritable(plan);
    const std::string written = glimmo::arena::planToJson(plan);
    ArenaPlan again;
    try {
        again = glimmo::arena::planFromJson(written);
    } catch (const glimmo::arena::ArenaError& error) {
        glimmo::fuzz::fail("a plan written cannot be read again: " + std::string(error.what()));
    }
    GLIMMO_FUZZ_CHECK(again == plan, "a plan written reads back otherwise: " + printable(written));
    return 0;
}
