#include "arena/arena_results.h"

#include <filesystem>
#include <unordered_map>

#include "arena/arena_directory.h"
#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/pair_set.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// A pair of player and game by their numbers.
std::uint64_t pairKey(std::uint32_t player, std::uint32_t game) {
    return std::uint64_t{player} << 32 | game;
}

// Of each directory, the pairs with more than one result (played again), each
// with the row of its last: the one that stands.
using LastRows = std::vector<std::unordered_map<std::uint64_t, std::uint64_t>>;

// Gathers the results of arena directories into ArenaResults as they are read,
// numbering players and games as they are first met. Where a directory holds
// a pair twice, knowing its last rows (from a gathering before) it takes only
// the last; else it takes every result and notes those rows.
class ResultsGatherer {
public:
    ResultsGatherer(ArenaResults& loaded, bool keepResults, const LastRows* lastRows = nullptr)
        : loaded_(loaded), keepResults_(keepResults), knownLastRows_(lastRows) {}

    // The rows found to stand over others; empty when no directory holds a pair twice.
    const LastRows& lastRows() const { return lastRows_; }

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
    // found in two directories, once the whole file has been checked.
    void addDirectory(const std::string& directory) {
        const std::size_t index = startOfDirectory_.size();
        startOfDirectory_.emplace_back();
        for (const auto& player : loaded_.players) {
            startOfDirectory_.back().push_back(player.points.size());
        }
        const auto* standing =
            knownLastRows_ && index < knownLastRows_->size() ? &(*knownLastRows_)[index] : nullptr;
        PairSet foundHere;
        std::uint64_t row = 0;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> twice;
        readResults((fs::path(directory) / kResultsFile).string(), [&](const GameResult& result) {
            const std::uint32_t player = playerNumber(result.player);
            const std::uint32_t game = gameNumber(result.game);
            const std::uint64_t thisRow = row++;
            if (standing) {
                const auto last = standing->find(pairKey(player, game));
                if (last != standing->end() && last->second != thisRow) {
                    return;  // replaced by a later result of the directory
                }
            }
            if (!foundHere.insert(player, game)) {
                noteLastRow(index, pairKey(player, game), thisRow);
            } else if (!found_.insert(player, game) && !twice) {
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
    void noteLastRow(std::size_t directory, std::uint64_t pair, std::uint64_t row) {
        lastRows_.resize(startOfDirectory_.size());
        lastRows_[directory][pair] = row;
    }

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
    const LastRows* knownLastRows_;
    LastRows lastRows_;
    std::unordered_map<std::string, std::uint32_t> playerNumbers_;
    std::unordered_map<std::string, std::uint32_t> gameNumbers_;
    PairSet found_;
    // For each directory read, how many results each player had before it.
    std::vector<std::vector<std::size_t>> startOfDirectory_;
};

struct Gathered {
    ArenaResults loaded;
    LastRows lastRows;  // of the directories that held a pair twice
};

// Reads the directories once, taking of a pair only its last result where
// `standing` tells its row.
Gathered gatherResults(const std::vector<std::string>& directories, bool keepResults,
                       const LastRows* standing) {
    Gathered gathered;
    ArenaResults& loaded = gathered.loaded;
    loaded.directories = directories;
    ResultsGatherer gatherer(loaded, keepResults, standing);
    bool plansAgree = true;
    for (const auto& directory : directories) {
        if (!fs::is_directory(directory)) {
            throw ArenaError("no such arena directory: " + directory);
        }
        const auto plan = readPlanFile(directory);
        if (plan && loaded.plan && !sameArena(*plan, *loaded.plan)) {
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
        } else if (!loaded.plan || plan->players.size() > loaded.plan->players.size()) {
            // A shard resumed with late players holds the whole arena's players.
            loaded.plan = plan;
            gatherer.numberPlan(*plan);
        }
        gatherer.addDirectory(directory);
    }
    if (!plansAgree) {
        loaded.plan.reset();
    }
    gathered.lastRows = gatherer.lastRows();
    return gathered;
}

}  // namespace

ArenaResults loadArenaResults(const std::vector<std::string>& directories, bool keepResults) {
    Gathered first = gatherResults(directories, keepResults, nullptr);
    if (first.lastRows.empty()) {
        return std::move(first.loaded);
    }
    // Some pair was played again: read once more, taking only its last result,
    // the first reading's tallies given back first.
    const LastRows lastRows = std::move(first.lastRows);
    first = Gathered{};
    return gatherResults(directories, keepResults, &lastRows).loaded;
}

std::size_t missingGames(const ArenaResults& results) {
    if (!results.plan) {
        return 0;
    }
    const std::size_t all = results.plan->games.size() * results.plan->players.size();
    return all > results.resultCount ? all - results.resultCount : 0;
}

}  // namespace glimmo::arena
