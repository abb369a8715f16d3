#include "arena/arena_results.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "arena/arena_error.h"
#include "arena/pair_set.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

std::optional<ArenaPlan> readPlan(const std::string& directory) {
    std::ifstream in(fs::path(directory) / "arena.json", std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return planFromJson({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Gathers the results of arena directories into ArenaResults as they are read,
// numbering players and games as they are first met.
class ResultsGatherer {
public:
    ResultsGatherer(ArenaResults& loaded, bool keepResults)
        : loaded_(loaded), keepResults_(keepResults) {}

    // Numbers the plan's players and games first, so that they keep its order.
    void numberPlan(const ArenaPlan& plan) {
        for (const auto& player : plan.players) {
            loaded_.players[playerNumber(player.name)].points.reserve(plan.games.size());
        }
        for (const auto& game : plan.games) {
            gameNumber(game.name);
        }
    }

    // Adds the directory's results.csv; throws ArenaError for a game of a player
    // found twice, once the whole file has been checked.
    void addDirectory(const std::string& directory) {
        startOfDirectory_.emplace_back();
        for (const auto& player : loaded_.players) {
            startOfDirectory_.back().push_back(player.points.size());
        }
        std::optional<std::pair<std::uint32_t, std::uint32_t>> twice;
        readResults((fs::path(directory) / "results.csv").string(), [&](const GameResult& result) {
            const std::uint32_t player = playerNumber(result.player);
            const std::uint32_t game = gameNumber(result.game);
            if (!found_.insert(player, game) && !twice) {
                twice.emplace(player, game);
            }
            tallyResult(loaded_.players[player], game, result);
            ++loaded_.resultCount;
            if (keepResults_) {
                loaded_.results.push_back(result);
                loaded_.resultDirectory.push_back(directory);
            }
        });
        if (twice) {
            const auto [player, game] = *twice;
            throw ArenaError("game " + loaded_.games[game] + " of player " +
                             loaded_.players[player].standing.player + " is found twice: in " +
                             directoryOfFirst(player, game) + " and in " + directory);
        }
    }

private:
    std::uint32_t playerNumber(const std::string& name) {
        const auto [at, added] =
            playerNumbers_.try_emplace(name, static_cast<std::uint32_t>(loaded_.players.size()));
        if (added) {
            loaded_.players.emplace_back().standing.player = name;
        }
        return at->second;
    }

    std::uint32_t gameNumber(const std::string& name) {
        const auto [at, added] =
            gameNumbers_.try_emplace(name, static_cast<std::uint32_t>(loaded_.games.size()));
        if (added) {
            loaded_.games.push_back(name);
        }
        return at->second;
    }

    // The directory where the player's first result of the game was read.
    const std::string& directoryOfFirst(std::uint32_t player, std::uint32_t game) const {
        const auto& points = loaded_.players[player].points;
        std::size_t first = 0;
        while (points[first].game != game) {
            ++first;
        }
        std::size_t directory = startOfDirectory_.size() - 1;
        while (directory > 0 && player < startOfDirectory_[directory].size() &&
               startOfDirectory_[directory][player] > first) {
            --directory;
        }
        return loaded_.directories[directory];
    }

    ArenaResults& loaded_;
    bool keepResults_;
    std::unordered_map<std::string, std::uint32_t> playerNumbers_;
    std::unordered_map<std::string, std::uint32_t> gameNumbers_;
    PairSet found_;
    // For each directory read, how many results each player had before it.
    std::vector<std::vector<std::size_t>> startOfDirectory_;
};

}  // namespace

ArenaResults loadArenaResults(const std::vector<std::string>& directories, bool keepResults) {
    ArenaResults loaded;
    loaded.directories = directories;
    ResultsGatherer gatherer(loaded, keepResults);
    bool plansAgree = true;
    for (const auto& directory : directories) {
        if (!fs::is_directory(directory)) {
            throw ArenaError("no such arena directory: " + directory);
        }
        const auto plan = readPlan(directory);
        if (plan && loaded.plan && !samePlan(*plan, *loaded.plan)) {
            throw ArenaError(directory + " belongs to another arena than " + directories.front() +
                             " (its games, players or moves differ)");
        }
        if (plan && loaded.plan && plan->sequential != loaded.plan->sequential) {
            throw ArenaError(directory + " was played with " + sequentialOptions(*plan) + ", " +
                             directories.front() + " with " + sequentialOptions(*loaded.plan));
        }
        if (plan) {
            loaded.shards.push_back(plan->shard);
        }
        if (!plan) {
            plansAgree = false;
        } else if (!loaded.plan) {
            loaded.plan = plan;
            gatherer.numberPlan(*plan);
        }
        gatherer.addDirectory(directory);
    }
    if (!plansAgree) {
        loaded.plan.reset();
    }
    return loaded;
}

std::size_t missingGames(const ArenaResults& results) {
    if (!results.plan) {
        return 0;
    }
    const std::size_t all = results.plan->games.size() * results.plan->players.size();
    return all > results.resultCount ? all - results.resultCount : 0;
}

}  // namespace glimmo::arena
