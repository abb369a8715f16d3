/*
 * Merges the plan an arena directory keeps with the one given now into the plan to play.
 * resumedPlan first refuses differences that concern the whole arena, then goes through the kept
 * players, and last adds the new ones. Both plans are taken as const and the result is a new one,
 * so a refusal halfway, thrown as ArenaError, leaves the caller's plans unchanged.
 */
#include "arena/resumed_plan.h"

#include <algorithm>
#include <set>

#include "arena/arena_error.h"
#include "arena/kept_settings.h"

namespace glimmo::arena {

namespace {

// Returns a pointer into `players`, good only while that vector is not changed, or null when
// nobody has the name.
const Player* playerNamed(const std::vector<Player>& players, const std::string& name) {
    const auto found = std::find_if(players.begin(), players.end(),
                                    [&name](const Player& player) { return player.name == name; });
    return found == players.end() ? nullptr : &*found;
}

std::string changeText(const std::string& directory, const SettingChange& change) {
    return directory + " was started with " + change.kept + ", now " + change.now;
}

// What the kept plan and the given one must share: the arena itself.
void refuseAnotherArena(const ArenaPlan& kept, const ArenaPlan& given,
                        const std::string& directory) {
    if (kept.games != given.games) {
        throw ArenaError(directory +
                         " holds another arena (its games differ): give another --out, or the "
                         "same games");
    }
    if (kept.shard != given.shard) {
        throw ArenaError(directory + " holds shard " + std::to_string(kept.shard.index) + "/" +
                         std::to_string(kept.shard.count) + " of this arena");
    }
    if (kept.sequential != given.sequential) {
        throw ArenaError(directory + " was started with " + sequentialOptions(kept) +
                         ": resume it with the same, or give another --out");
    }
    // Compares by position, so swapping the two players is refused as well, and nobody can join
    // such an arena. A kept sequential plan must hold at least two players, as they are indexed
    // here unchecked.
    if (kept.sequential &&
        (given.players.size() != 2 || given.players[0].name != kept.players[0].name ||
         given.players[1].name != kept.players[1].name)) {
        throw ArenaError(directory + " is played until settled between " + kept.players[0].name +
                         " (A) and " + kept.players[1].name +
                         " (B): give these two, in this order, or another --out");
    }
    if (const auto change = changedSetting(kept, given)) {
        throw ArenaError(changeText(directory, *change) +
                         ": resume it with the same settings, or give another --out");
    }
}

void refuseUnknownReruns(const ArenaPlan& kept, const std::set<std::string>& rerun,
                         const std::string& directory) {
    // Looks only at the kept players; a rerun player missing from the given ones is refused later,
    // in resumedPlan's loop.
    for (const std::string& name : rerun) {
        if (!playerNamed(kept.players, name)) {
            throw ArenaError("--rerun " + name + ": " + directory +
                             " has no such player (a player new to it plays its games anyway)");
        }
    }
}

// A kept player as the resume plays it: its settings as given, when it
// joined and its reruns as kept, and one rerun more when asked for.
Player resumedPlayer(const Player& kept, const Player& given, bool rerun, std::uint64_t resultRows,
                     bool settingsKept, const std::string& directory) {
    // A rerun skips the comparison, since the player's games are played again under the new
    // settings.
    if (!rerun) {
        if (const auto change = changedPlayerSetting(kept, given, !settingsKept)) {
            throw ArenaError(changeText(directory, *change) + ": give --rerun " + kept.name +
                             " to play its games again so, or resume with the same");
        }
    }
    Player resumed = given;
    resumed.cohort = kept.cohort;
    // With 40 result rows and a kept rerun count of 1, asking for a rerun gives count 2 from row
    // 40; otherwise both kept values carry over, whatever the given player holds.
    resumed.rerun = kept.rerun + (rerun ? 1 : 0);
    resumed.rerunFromRow = rerun ? resultRows : kept.rerunFromRow;
    return resumed;
}

}  // namespace

ArenaPlan resumedPlan(const ArenaPlan& kept, const ArenaPlan& given, const ResumeRequest& resume,
                      std::uint64_t resultRows, const std::string& directory) {
    refuseAnotherArena(kept, given, directory);
    const std::set<std::string> rerun(resume.rerun.begin(), resume.rerun.end());
    refuseUnknownReruns(kept, rerun, directory);
    // Starting from a copy keeps every field that is not replaced below.
    ArenaPlan resumed = kept;
    // When no settings are given now, the kept ones stay.
    if (given.settings) {
        resumed.settings = given.settings;
    }
    resumed.players.clear();
    int lastCohort = 0;
    for (const Player& player : kept.players) {
        const Player* now = playerNamed(given.players, player.name);
        if (!now) {
            throw ArenaError(directory + " holds player " + player.name +
                             ", which is not given: give every player of it again (players may "
                             "join an arena, never leave it), or another --out");
        }
        resumed.players.push_back(resumedPlayer(player, *now, rerun.count(player.name) > 0,
                                                resultRows, kept.settings.has_value(), directory));
        // Tracks the highest kept cohort: with 0, 0 and 1, all players joining in this resume
        // share cohort 2.
        lastCohort = std::max(lastCohort, player.cohort);
    }
    for (const Player& player : given.players) {
        if (playerNamed(kept.players, player.name)) {
            continue;
        }
        Player late = player;
        late.cohort = lastCohort + 1;
        // A joining player has no earlier games here, so any rerun marks it came with are cleared.
        late.rerun = 0;
        late.rerunFromRow = 0;
        resumed.players.push_back(std::move(late));
    }
    return resumed;
}

}  // namespace glimmo::arena
