#pragma once

// What one arena plays: every player on every game, in a fixed order that a
// shard takes every N-th pair of.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimmo::arena {

struct Player {
    std::string name;     // letters, digits, '_' and '-'
    std::string command;  // handed to the judge as its player command
};

struct Game {
    std::string name;  // the file's name without ".txt"
    std::string path;  // absolute
};

// Shard `index` of `count`: the pairs whose position modulo count is index.
struct Shard {
    int index = 0;
    int count = 1;
};

struct ArenaPlan {
    std::vector<Game> games;
    std::vector<Player> players;
    std::int32_t moves = 1000;
    Shard shard;
};

// One player on one game; `position` is the pair's place in the whole arena's
// order (games one after another, on each game the players in their order).
struct Pair {
    std::size_t game = 0;
    std::size_t player = 0;
    std::size_t position = 0;
};

// "NAME=COMMAND". Throws ArenaError for a bad name or an empty command.
Player parsePlayer(const std::string& definition);

// "K/N" with 0 <= K < N. Throws ArenaError.
Shard parseShard(const std::string& text);

// Game files given directly, and the *.txt files of directories given (sorted
// by name), in the order given. Throws ArenaError for a path that is missing or
// not a regular file, a directory without games, or a name found twice.
std::vector<Game> collectGames(const std::vector<std::string>& paths);

// Checks the players (at least one, no name twice) and the games (at least one).
ArenaPlan makePlan(std::vector<Game> games, std::vector<Player> players, std::int32_t moves,
                   Shard shard);

// The pairs of the plan's shard, in the arena's order.
std::vector<Pair> shardPairs(const ArenaPlan& plan);
// The same handed to `visit` one at a time, none of them kept.
void forEachShardPair(const ArenaPlan& plan, const std::function<void(const Pair&)>& visit);

// arena.json: the plan as written at a directory's first start.
std::string planToJson(const ArenaPlan& plan);
// Throws ArenaError when the text is not such a file.
ArenaPlan planFromJson(const std::string& text);

// Whether two plans play the same games with the same players and moves.
bool samePlan(const ArenaPlan& a, const ArenaPlan& b);

}  // namespace glimmo::arena
