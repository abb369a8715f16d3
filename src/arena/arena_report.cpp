#include "arena/arena_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "arena/arena_error.h"
#include "arena/judge_summary.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double median(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) {
        return values[middle];
    }
    return (static_cast<double>(values[middle - 1]) + values[middle]) / 2;
}

// The median as text: a whole number, or one ending in .5.
std::string medianText(double value) {
    return value == static_cast<double>(static_cast<std::int64_t>(value))
               ? std::to_string(static_cast<std::int64_t>(value))
               : fixed(value, 1);
}

void countEnd(PlayerStanding& standing, const GameResult& result) {
    if (result.end == "moves") {
        ++standing.movesUsedUp;
    } else if (result.end == "no-valid-move") {
        ++standing.noValidMove;
    } else {
        switch (classifyError(result.message)) {
            case ErrorKind::TimeLimit:
                ++standing.timeLimit;
                break;
            case ErrorKind::MissingOutput:
                ++standing.missingOutput;
                break;
            case ErrorKind::BadMoveLine:
                ++standing.badMoveLine;
                break;
            case ErrorKind::ScoredNothing:
                ++standing.scoredNothing;
                break;
            case ErrorKind::EndlessCascade:
                ++standing.endlessCascade;
                break;
            case ErrorKind::Other:
                ++standing.otherErrors;
                break;
            case ErrorKind::JudgeHung:
                ++standing.judgeKilled;
                break;
            case ErrorKind::BadRecord:
                ++standing.badRecord;
                break;
            case ErrorKind::AuditRejected:
                ++standing.auditRejected;
                break;
        }
    }
}

PlayerStanding standingOf(const std::string& player, const std::vector<const GameResult*>& games) {
    PlayerStanding standing;
    standing.player = player;
    standing.games = games.size();
    std::vector<std::int32_t> points;
    double pointSum = 0;
    double moveSum = 0;
    for (const GameResult* result : games) {
        points.push_back(result->points);
        pointSum += result->points;
        moveSum += result->moves;
        standing.maxRunMs = std::max(standing.maxRunMs, result->maxRunMs);
        countEnd(standing, *result);
    }
    standing.meanPoints = pointSum / static_cast<double>(games.size());
    standing.meanMoves = moveSum / static_cast<double>(games.size());
    standing.medianPoints = median(points);
    standing.minPoints = *std::min_element(points.begin(), points.end());
    standing.maxPoints = *std::max_element(points.begin(), points.end());
    return standing;
}

// The columns of every format, in order: header and the value's text.
std::vector<std::pair<std::string, std::string>> columnsOf(const PlayerStanding& s) {
    std::vector<std::pair<std::string, std::string>> columns = {
        {"rank", std::to_string(s.rank)},
        {"player", s.player},
        {"games", std::to_string(s.games)},
        {"mean_points", fixed(s.meanPoints, 2)},
        {"median_points", medianText(s.medianPoints)},
        {"min_points", std::to_string(s.minPoints)},
        {"max_points", std::to_string(s.maxPoints)},
        {"mean_moves", fixed(s.meanMoves, 2)},
        {"moves_used_up", std::to_string(s.movesUsedUp)},
        {"no_valid_move", std::to_string(s.noValidMove)},
        {"time_limit", std::to_string(s.timeLimit)},
        {"missing_output", std::to_string(s.missingOutput)},
        {"bad_move_line", std::to_string(s.badMoveLine)},
        {"scored_nothing", std::to_string(s.scoredNothing)},
        {"endless_cascade", std::to_string(s.endlessCascade)},
        {"other_errors", std::to_string(s.otherErrors)},
        {"max_run_ms", std::to_string(s.maxRunMs)},
        {"judge_killed", std::to_string(s.judgeKilled)},
        {"bad_record", std::to_string(s.badRecord)},
        {"audit_rejected", std::to_string(s.auditRejected)},
    };
    if (s.auditFailures) {
        columns.emplace_back("audit_failures", std::to_string(*s.auditFailures));
    }
    return columns;
}

// Short headers for the table, in the order of columnsOf.
const std::vector<std::string>& tableHeaders() {
    static const std::vector<std::string> headers = {
        "rank",    "player",  "games",      "mean",     "median",     "min",      "max",
        "moves",   "used-up", "no-move",    "time-out", "no-output",  "bad-line", "no-triple",
        "cascade", "other",   "max-run-ms", "hung",     "bad-record", "rejected", "audit-failed"};
    return headers;
}

void writeTable(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    std::vector<std::vector<std::string>> rows;
    const std::size_t width =
        standings.empty() ? tableHeaders().size() - 1 : columnsOf(standings.front()).size();
    rows.emplace_back(tableHeaders().begin(), tableHeaders().begin() + width);
    for (const auto& standing : standings) {
        std::vector<std::string> row;
        for (auto& [name, value] : columnsOf(standing)) {
            row.push_back(value);
        }
        rows.push_back(std::move(row));
    }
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
        if (first) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                out << (i ? "," : "") << columns[i].first;
            }
            out << '\n';
            first = false;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out << (i ? "," : "") << csvField(columns[i].second);
        }
        out << '\n';
    }
    if (first) {
        out << "rank,player,games,mean_points,median_points,min_points,max_points,mean_moves\n";
    }
}

void writeJson(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const auto& standing : standings) {
        nlohmann::ordered_json player;
        for (auto& [name, value] : columnsOf(standing)) {
            if (name == "player") {
                player[name] = value;
            } else if (name == "mean_points" || name == "mean_moves") {
                player[name] = std::stod(value);
            } else if (name == "median_points") {
                player[name] = standing.medianPoints;
            } else {
                player[name] = std::stoll(value);
            }
        }
        players.push_back(std::move(player));
    }
    out << nlohmann::ordered_json{{"players", players}}.dump(2) << '\n';
}

std::optional<ArenaPlan> readPlan(const std::string& directory) {
    std::ifstream in(fs::path(directory) / "arena.json", std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return planFromJson({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

}  // namespace

ArenaResults loadArenaResults(const std::vector<std::string>& directories) {
    ArenaResults loaded;
    loaded.directories = directories;
    std::map<std::pair<std::string, std::string>, std::string> foundIn;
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
        if (!plan) {
            plansAgree = false;
        } else if (!loaded.plan) {
            loaded.plan = plan;
        }
        for (auto& result : readResults((fs::path(directory) / "results.csv").string())) {
            const auto key = std::make_pair(result.player, result.game);
            const auto [at, added] = foundIn.emplace(key, directory);
            if (!added) {
                throw ArenaError("game " + result.game + " of player " + result.player +
                                 " is found twice: in " + at->second + " and in " + directory);
            }
            loaded.results.push_back(std::move(result));
            loaded.resultDirectory.push_back(directory);
        }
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
    return all > results.results.size() ? all - results.results.size() : 0;
}

std::vector<PlayerStanding> rankPlayers(
    const std::vector<GameResult>& results,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures) {
    std::map<std::string, std::vector<const GameResult*>> byPlayer;
    for (const auto& result : results) {
        byPlayer[result.player].push_back(&result);
    }
    std::vector<PlayerStanding> standings;
    for (const auto& [player, games] : byPlayer) {
        standings.push_back(standingOf(player, games));
        if (auditFailures) {
            const auto found = auditFailures->find(player);
            standings.back().auditFailures = found == auditFailures->end() ? 0 : found->second;
        }
    }
    std::stable_sort(standings.begin(), standings.end(),
                     [](const PlayerStanding& a, const PlayerStanding& b) {
                         return a.meanPoints > b.meanPoints;
                     });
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

bool anyAuditFailed(const std::vector<PlayerStanding>& standings) {
    return std::any_of(standings.begin(), standings.end(), [](const PlayerStanding& standing) {
        return standing.auditRejected > 0 || standing.auditFailures.value_or(0) > 0;
    });
}

}  // namespace glimmo::arena
