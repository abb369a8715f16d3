/*
 * Reads the results of one or more arena directories, sums them up for each player, ranks the
 * players by mean points and prints the ranking as a table, csv or JSON. loadArenaResults checks
 * that the directories' plans belong together and lets a ResultsGatherer pass each result to
 * tallyResult, which keeps running sums and each game's points. rankPlayers turns the tallies into
 * standings, with means and medians worked out only then. All three formats of writeReport take
 * their columns from columnsOf, so a column is added in one place.
 */
#include "arena/arena_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "arena/arena_error.h"
#include "arena/judge_summary.h"
#include "arena/pair_set.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Works on a copy of the points, because directoryOfFirst relies on the tally keeping them in the
// order read. The list must not be empty, as the middle element is read without a test;
// rankPlayers leaves out players without games.
double median(const std::vector<GamePoints>& games) {
    std::vector<std::int32_t> values;
    values.reserve(games.size());
    for (const GamePoints& game : games) {
        values.push_back(game.points);
    }
    const std::size_t middle = values.size() / 2;
    // A full sort is not needed: nth_element puts the right value in the middle and nothing
    // greater before it, so for an even count the lower middle value is the maximum of the first
    // half. For 7, 1, 5, 3 the middle is 5, the maximum before it 3, and the median 4.
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    if (values.size() % 2 == 1) {
        return values[middle];
    }
    const std::int32_t below = *std::max_element(values.begin(), values.begin() + middle);
    // The cast comes before the sum, so that two large values are added as doubles and cannot
    // overflow 32 bits.
    return (static_cast<double>(below) + values[middle]) / 2;
}

// The median as text: a whole number, or one ending in .5.
std::string medianText(double value) {
    // Half the sum of two whole numbers ends in .0 or .5, so one decimal loses nothing: 4 is shown
    // as "4" and 4.5 as "4.5".
    return value == static_cast<double>(static_cast<std::int64_t>(value))
               ? std::to_string(static_cast<std::int64_t>(value))
               : fixed(value, 1);
}

// The kind of ending is worked out from the end and the message together, and its enum value is
// the index of the counter.
void countEnd(PlayerStanding& standing, const GameResult& result) {
    ++standing.ends[static_cast<std::size_t>(gameEndOf(result.end, result.message))];
}

// Needs at least one game, or the means would be 0 divided by 0. The tally itself stays as it is,
// so more results can still be added to it.
PlayerStanding standingOf(const PlayerTally& tally) {
    PlayerStanding standing = tally.standing;
    standing.meanPoints = tally.pointSum / static_cast<double>(standing.games);
    standing.meanMoves = tally.moveSum / static_cast<double>(standing.games);
    standing.medianPoints = median(tally.points);
    return standing;
}

// The columns of every format, in order: header and the value's text.
// One column of every format: its csv and json name, its table heading, and
// the value's text.
struct Column {
    std::string name;
    std::string heading;
    std::string value;
    nlohmann::ordered_json json;  // the value as a JSON number (a name as a string)
};

// A mean as the csv and the table show it, and the same rounded value as a
// JSON number: the double nearest to the shown decimal.
Column meanColumn(std::string name, std::string heading, double mean) {
    const std::string shown = fixed(mean, 2);
    // A mean of 37 / 3 is shown as "12.33", and reading that text back gives 12.33 for JSON
    // instead of 12.333333333333334, so all formats agree.
    double rounded = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), rounded);
    return {std::move(name), std::move(heading), shown, rounded};
}

Column countColumn(std::string name, std::string heading, std::int64_t count) {
    return {std::move(name), std::move(heading), std::to_string(count), count};
}

// The columns of every format, in order. The endings come in the order of
// their table; the judge's before the longest run, the arena's own after it.
std::vector<Column> columnsOf(const PlayerStanding& s) {
    std::vector<Column> columns = {
        countColumn("rank", "rank", s.rank),
        {"player", "player", s.player, s.player},
        countColumn("games", "games", static_cast<std::int64_t>(s.games)),
        meanColumn("mean_points", "mean", s.meanPoints),
        {"median_points", "median", medianText(s.medianPoints), s.medianPoints},
        countColumn("min_points", "min", s.minPoints),
        countColumn("max_points", "max", s.maxPoints),
        meanColumn("mean_moves", "moves", s.meanMoves),
    };
    for (const record::GameEndNames& end : record::kGameEnds) {
        // The longest run is placed by the position of JudgeKilled in the table of endings,
        // whether or not that ending has a column itself. Reordering the table moves this column
        // too.
        if (end.end == record::GameEnd::JudgeKilled) {
            columns.push_back(countColumn("max_run_ms", "max-run-ms", s.maxRunMs));
        }
        // An ending without a column name is still counted in the standing but left out of the
        // report.
        if (!end.column.empty()) {
            columns.push_back(countColumn(std::string(end.column), std::string(end.heading),
                                          static_cast<std::int64_t>(s.ended(end.end))));
        }
    }
    // The column is there only when audit counts were given. rankPlayers sets the count for all
    // players or for none, and this keeps the rows equally long, as writeTable needs.
    if (s.auditFailures) {
        columns.push_back(countColumn("audit_failures", "audit-failed",
                                      static_cast<std::int64_t>(*s.auditFailures)));
    }
    return columns;
}

void writeTable(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> headings;
    // Without standings, an empty one supplies the headings, so the table still prints its heading
    // line.
    for (const Column& column :
         columnsOf(standings.empty() ? PlayerStanding{} : standings.front())) {
        headings.push_back(column.heading);
    }
    // Taken before the headings are moved into the rows, after which their size could no longer be
    // relied on.
    const std::size_t width = headings.size();
    rows.push_back(std::move(headings));
    for (const auto& standing : standings) {
        std::vector<std::string> row;
        for (const Column& column : columnsOf(standing)) {
            row.push_back(column.value);
        }
        rows.push_back(std::move(row));
    }
    // Widths are counted in bytes, which matches the characters on screen for ASCII text.
    std::vector<std::size_t> widths(width, 0);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < width; ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < width; ++i) {
            const std::string padding(widths[i] - row[i].size(), ' ');
            // Index 1 is the player's column in columnsOf; moving that column means changing this
            // number.
            line += i == 1 ? row[i] + padding : padding + row[i];  // names left, numbers right
            if (i + 1 < width) {
                line += "  ";
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
    }
}

void writeCsv(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    bool first = true;
    for (const auto& standing : standings) {
        const auto columns = columnsOf(standing);
        // The heading line comes from the first standing's columns, so it names the optional audit
        // column exactly when the rows have it.
        if (first) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                out << (i ? "," : "") << columns[i].name;
            }
            out << '\n';
            first = false;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out << (i ? "," : "") << csvField(columns[i].value);
        }
        out << '\n';
    }
    if (first) {
        out << "rank,player,games,mean_points,median_points,min_points,max_points,mean_moves\n";
    }
}

void writeJson(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    // Made an array from the start, so that a report without players prints an empty list and not
    // null.
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const auto& standing : standings) {
        nlohmann::ordered_json player;
        // The columns are a temporary of this loop, so each JSON value can be moved out of them
        // instead of copied.
        for (Column& column : columnsOf(standing)) {
            player[column.name] = std::move(column.json);
        }
        players.push_back(std::move(player));
    }
    out << nlohmann::ordered_json{{"players", players}}.dump(2) << '\n';
}

// A plan that cannot be opened counts as none, and the results are still read. One that opens but
// does not parse makes planFromJson throw.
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
    // Writes straight into the caller's ArenaResults, held by reference, so that object must
    // outlive the gatherer.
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
        // The snapshot is taken before any result of this directory is read. A player first met in
        // this directory has no entry in it, which directoryOfFirst takes into account.
        startOfDirectory_.emplace_back();
        for (const auto& player : loaded_.players) {
            startOfDirectory_.back().push_back(player.points.size());
        }
        std::optional<std::pair<std::uint32_t, std::uint32_t>> twice;
        readResults((fs::path(directory) / "results.csv").string(), [&](const GameResult& result) {
            const std::uint32_t player = playerNumber(result.player);
            const std::uint32_t game = gameNumber(result.game);
            // insert gives false for a pair already there. Only the first such pair is remembered,
            // for the message after the read. The repeated result is still tallied, which does no
            // harm in loadArenaResults: the exception discards the half-filled results.
            if (!found_.insert(player, game) && !twice) {
                twice.emplace(player, game);
            }
            tallyResult(loaded_.players[player], game, result);
            ++loaded_.resultCount;
            // The two lists grow together, so that an index in one tells the directory of the same
            // result in the other.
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
    // The number given to a new name is the current size of the list, which is the index of the
    // entry added next. Entries must therefore not be removed or reordered while gathering.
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
        // Needs no bound, because it is called only for a pair that found_ already held, whose
        // first result is therefore in the list.
        while (points[first].game != game) {
            ++first;
        }
        // Walks back to the last directory that started at or before that result. If the player's
        // results before directories 0, 1 and 2 numbered 0, 10 and 25, result 12 is in directory
        // 1: 25 is above 12 and 10 is not. A snapshot without the player also ends the walk, as
        // the player was first met there.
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

void tallyResult(PlayerTally& tally, std::uint32_t game, const GameResult& result) {
    PlayerStanding& standing = tally.standing;
    // The first result sets both bounds whatever their initial values, or a player whose lowest
    // game has 5 points could be shown a minimum of 0. The count must therefore be raised only
    // after both tests.
    if (standing.games == 0 || result.points < standing.minPoints) {
        standing.minPoints = result.points;
    }
    if (standing.games == 0 || result.points > standing.maxPoints) {
        standing.maxPoints = result.points;
    }
    ++standing.games;
    tally.pointSum += result.points;
    tally.moveSum += result.moves;
    standing.maxRunMs = std::max(standing.maxRunMs, result.maxRunMs);
    countEnd(standing, result);
    tally.points.push_back(GamePoints{game, result.points});
}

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
        // Each plan is compared with the first one found. Directories without a plan are not
        // compared, but their results are added all the same.
        if (plan && loaded.plan && !samePlan(*plan, *loaded.plan)) {
            throw ArenaError(directory + " belongs to another arena than " + directories.front() +
                             " (its games, players or moves differ)");
        }
        // One directory without a plan is enough to drop the plan at the end, since it would not
        // vouch for all the results. Until then it still serves to compare and number.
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

// 50 games and 3 players make 150 pairs, so 140 results leave 10 missing. Without a plan the 0
// means that the number is unknown. The comparison keeps the unsigned difference from wrapping
// when there are more results than pairs.
std::size_t missingGames(const ArenaResults& results) {
    if (!results.plan) {
        return 0;
    }
    const std::size_t all = results.plan->games.size() * results.plan->players.size();
    return all > results.resultCount ? all - results.resultCount : 0;
}

std::vector<PlayerStanding> rankPlayers(
    const std::vector<GameResult>& results,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures) {
    std::map<std::string, std::size_t> playerNumbers;
    std::map<std::string, std::uint32_t> gameNumbers;
    std::vector<PlayerTally> players;
    for (const auto& result : results) {
        // emplace leaves a known name alone and gives its old number. A number equal to the list's
        // size therefore marks a new player, whose tally is added next. Unlike the gatherer, this
        // overload does not look for repeated games.
        const auto player = playerNumbers.emplace(result.player, players.size()).first->second;
        if (player == players.size()) {
            players.emplace_back().standing.player = result.player;
        }
        const auto game =
            gameNumbers.emplace(result.game, static_cast<std::uint32_t>(gameNumbers.size()))
                .first->second;
        tallyResult(players[player], game, result);
    }
    return rankPlayers(players, auditFailures);
}

std::vector<PlayerStanding> rankPlayers(
    const std::vector<PlayerTally>& players,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures) {
    // Pointers spare copying each tally with its list of points; they hold because the players do
    // not change during the call.
    std::vector<const PlayerTally*> byName;
    for (const auto& tally : players) {
        // A player known only from the plan has no games yet and is left out, which also keeps
        // standingOf from dividing by zero.
        if (tally.standing.games > 0) {
            byName.push_back(&tally);
        }
    }
    // Sorting by name first and then stably by mean puts players with equal means in the order of
    // their names, whatever order the results were read in.
    std::sort(byName.begin(), byName.end(), [](const PlayerTally* a, const PlayerTally* b) {
        return a->standing.player < b->standing.player;
    });
    std::vector<PlayerStanding> standings;
    for (const PlayerTally* tally : byName) {
        standings.push_back(standingOf(*tally));
        if (auditFailures) {
            const auto found = auditFailures->find(tally->standing.player);
            // A player not in the map gets 0 and not an empty value, so that the audit column
            // appears in each row.
            standings.back().auditFailures = found == auditFailures->end() ? 0 : found->second;
        }
    }
    std::stable_sort(standings.begin(), standings.end(),
                     [](const PlayerStanding& a, const PlayerStanding& b) {
                         // The unrounded means are compared, so 12.334 stands above 12.331 though
                         // both are shown as 12.33.
                         return a.meanPoints > b.meanPoints;
                     });
    // Ranks are plain places: two players with the same mean still get different ones, such as 1
    // and 2.
    for (std::size_t i = 0; i < standings.size(); ++i) {
        standings[i].rank = static_cast<int>(i + 1);
    }
    return standings;
}

void writeReport(const std::vector<PlayerStanding>& standings, ReportFormat format,
                 std::ostream& out) {
    switch (format) {
        case ReportFormat::Table:
            writeTable(standings, out);
            break;
        case ReportFormat::Csv:
            writeCsv(standings, out);
            break;
        case ReportFormat::Json:
            writeJson(standings, out);
            break;
    }
}

// A failed audit can show up in two ways, as an ending recorded in the results or as a count
// handed to rankPlayers; either one is enough. A missing count is taken as 0.
bool anyAuditFailed(const std::vector<PlayerStanding>& standings) {
    return std::any_of(standings.begin(), standings.end(), [](const PlayerStanding& standing) {
        return standing.ended(record::GameEnd::AuditRejected) > 0 ||
               standing.auditFailures.value_or(0) > 0;
    });
}

}  // namespace glimmo::arena
