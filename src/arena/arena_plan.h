#pragma once

// What one arena plays: every player on every game, in a fixed order that a
// shard takes every N-th pair of.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arena/kept_settings.h"
#include "arena/sequential_test.h"

namespace glimmo::arena {

// How long a player's build may run before it is stopped and counts as failed.
inline constexpr int kDefaultBuildTimeLimitSeconds = 300;

struct Player {
    Player() = default;
    Player(std::string name, std::string command)
        : name(std::move(name)), command(std::move(command)) {}

    std::string name;     // letters, digits, '_' and '-'
    std::string command;  // handed to the judge as its player command
    // In a sandbox, the paths it may read besides the files its command
    // names: absolute, links resolved.
    std::vector<std::string> allowed;
    // The variables of the arena's environment passed on to it by name.
    std::vector<std::string> passedVariables;
    // Run through the shell once, before the player's first game, in a
    // directory of its own that its games may then read; empty: none.
    std::string build;
    int buildTimeLimitSeconds = kDefaultBuildTimeLimitSeconds;
    // Named in a roster: a player that cannot be run is reported and its games
    // written as not runnable, where one given by --player refuses the arena.
    bool fromRoster = false;
    // When it joined the arena: 0 at its first start, else the number of the
    // resume that added it (1 for the first resume that added players, ...).
    // A player that joined late plays its games after every pair of those
    // before it.
    int cohort = 0;
    // How many times --rerun has asked for all its games again, and the row of
    // results.csv (the first result is row 0) where the last of them began:
    // its results in earlier rows no longer count as played.
    int rerun = 0;
    std::uint64_t rerunFromRow = 0;

    bool operator==(const Player&) const = default;
};

struct Game {
    std::string name;  // the file's name without ".txt"
    std::string path;  // absolute

    bool operator==(const Game&) const = default;
};

// Shard `index` of `count`: the pairs whose position modulo count is index;
// in an arena played until settled, the games whose number modulo count is
// index, so that both players of a game are in one shard.
struct Shard {
    int index = 0;
    int count = 1;

    bool operator==(const Shard&) const = default;
};

struct ArenaPlan {
    std::vector<Game> games;
    std::vector<Player> players;
    std::int32_t moves = 1000;
    Shard shard;
    // Played until the test of the second player against the first settles
    // (exactly two players then); none: every game is played.
    std::optional<SequentialTestSettings> sequential;
    // The settings besides these that can change a result; none in the
    // arena.json of an arena begun before they were kept.
    std::optional<KeptSettings> settings;

    bool operator==(const ArenaPlan&) const = default;
};

// One player on one game; `position` is the pair's place in the whole arena's
// order: the players who were there at its first start on each game in
// turn (games one after another, on each game those players in their order),
// then each player who joined later, in the order they joined, on every game
// in turn. A player's joining moves no earlier pair, so that every shard
// keeps its share of them.
struct Pair {
    std::size_t game = 0;
    std::size_t player = 0;
    std::size_t position = 0;
};

// "NAME=COMMAND". Throws ArenaError for a bad name or an empty command.
Player parsePlayer(const std::string& definition);
// The same from its two parts.
Player checkedPlayer(const std::string& name, const std::string& command);

// "K/N" with 0 <= K < N. Throws ArenaError.
Shard parseShard(const std::string& text);

// Game files given directly, and the *.txt files of directories given (sorted
// by name), in the order given. Throws ArenaError for a path that is missing or
// not a regular file, a directory without games, or a name found twice.
std::vector<Game> collectGames(const std::vector<std::string>& paths);

// Checks the players (at least one, no name twice; two with a sequential test)
// and the games (at least one).
ArenaPlan makePlan(std::vector<Game> games, std::vector<Player> players, std::int32_t moves,
                   Shard shard, std::optional<SequentialTestSettings> sequential = std::nullopt);

// The position of each pair of a plan (kept by reference).
class PairOrder {
public:
    explicit PairOrder(const ArenaPlan& plan);
    std::size_t position(std::size_t game, std::size_t player) const;
    // The players of the first start: the plan's first ones.
    std::size_t firstPlayers() const { return firstPlayers_; }

private:
    std::size_t games_;
    std::size_t firstPlayers_;  // those of the first start, which come first
};

// Whether the plan's shard plays the game's pairs (all of them until settled, else
// those at their positions).
bool inShard(const ArenaPlan& plan, std::size_t game, std::size_t position);

// The pairs of the plan's shard, in the arena's order.
std::vector<Pair> shardPairs(const ArenaPlan& plan);
// The same handed to `visit` one at a time, none of them kept.
void forEachShardPair(const ArenaPlan& plan, const std::function<void(const Pair&)>& visit);

// arena.json: the plan as written at a directory's first start.
std::string planToJson(const ArenaPlan& plan);
// Throws ArenaError when the text is not such a file.
ArenaPlan planFromJson(const std::string& text);

// Whether two plans are of one arena: the same games and moves, and the same
// players by name and by when they joined, but for players who joined one of
// them later (a shard resumed with late players before another). Players'
// commands and the other settings are left to the resume.
bool sameArena(const ArenaPlan& a, const ArenaPlan& b);

// The plan's test as the command line gives it ("--until-settled 0,5 --alpha
// 0.05 --beta 0.05"), or "no --until-settled".
std::string sequentialOptions(const ArenaPlan& plan);

}  // namespace glimmo::arena
