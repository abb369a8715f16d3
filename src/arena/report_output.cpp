#include "arena/report_output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "arena/game_result.h"

namespace glimmo::arena {

std::string decimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

namespace {

// The median as text: a whole number, or one ending in .5.
std::string medianText(double value) {
    return value == static_cast<double>(static_cast<std::int64_t>(value))
               ? std::to_string(static_cast<std::int64_t>(value))
               : decimalText(value, 1);
}

// One column of every format: its csv and json name, its table heading, and
// the value's text.
struct Column {
    std::string name;
    std::string heading;
    std::string value;
    nlohmann::ordered_json json;  // the value as a JSON number (a name as a string)
    bool errorKind = false;       // counts games that ended in one kind of error
    bool ending = false;          // counts the games of one ending (the table folds the errors)
    std::int64_t count = 0;       // that count
};

// The double nearest to the value's decimal of that many places.
double roundedTo(double value, int decimals) {
    const std::string shown = decimalText(value, decimals);
    double rounded = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), rounded);
    return rounded;
}

// A mean as the csv and the table show it, and the same rounded value as a
// JSON number: the double nearest to the shown decimal.
Column meanColumn(std::string name, std::string heading, double mean) {
    return {std::move(name), std::move(heading), decimalText(mean, 2), roundedTo(mean, 2)};
}

Column countColumn(std::string name, std::string heading, std::int64_t count) {
    return {std::move(name), std::move(heading), std::to_string(count), count};
}

// The columns of every format, in order. The endings come in the order of
// their table; the judge's before the longest run, the arena's own after it.
std::vector<Column> columnsOf(const PlayerStanding& s) {
    std::vector<Column> columns = {
        countColumn("rank", "#", s.rank),
        {"player", "player", s.player, s.player},
        countColumn("games", "games", static_cast<std::int64_t>(s.games)),
        meanColumn("mean_points", "mean", s.meanPoints),
        {"median_points", "median", medianText(s.medianPoints), s.medianPoints},
        countColumn("min_points", "min", s.minPoints),
        countColumn("max_points", "max", s.maxPoints),
        meanColumn("mean_moves", "moves", s.meanMoves),
    };
    for (const record::GameEndNames& end : record::kGameEnds) {
        if (end.end == record::GameEnd::JudgeKilled) {
            columns.push_back(countColumn("max_run_ms", "max-run-ms", s.maxRunMs));
        }
        if (!end.column.empty()) {
            const auto count = static_cast<std::int64_t>(s.ended(end.end));
            columns.push_back(
                countColumn(std::string(end.column), std::string(end.heading), count));
            columns.back().errorKind = record::isError(end.end);
            columns.back().ending = true;
            columns.back().count = count;
        }
    }
    if (s.auditFailures) {
        columns.push_back(countColumn("audit_failures", "audit-failed",
                                      static_cast<std::int64_t>(*s.auditFailures)));
        columns.back().errorKind = true;
    }
    return columns;
}

// The errors a player's games ended in, as the table shows them: their total
// and the commonest kind with its count, "12 (time-out 9)"; "0" for none.
std::string errorsText(const std::vector<Column>& columns) {
    std::int64_t total = 0;
    const Column* commonest = nullptr;
    for (const Column& column : columns) {
        if (column.ending && column.errorKind) {
            total += column.count;
            if (!commonest || column.count > commonest->count) {
                commonest = &column;
            }
        }
    }
    if (total == 0) {
        return "0";
    }
    return std::to_string(total) + " (" + commonest->heading + " " +
           std::to_string(commonest->count) + ")";
}

// The table's cells of one player (or, with `headings`, the table's headings):
// every column, but the error endings folded into one, "errors", where the
// first of them stands. Each kind keeps its own column in csv and json.
std::vector<std::string> tableCells(const PlayerStanding& standing, bool headings) {
    const std::vector<Column> columns = columnsOf(standing);
    std::vector<std::string> cells;
    bool folded = false;
    for (const Column& column : columns) {
        if (column.ending && column.errorKind) {
            if (!folded) {
                cells.push_back(headings ? "errors" : errorsText(columns));
                folded = true;
            }
            continue;
        }
        cells.push_back(headings ? column.heading : column.value);
    }
    return cells;
}

// Columns are one space apart, so that a table of names up to 16 characters,
// with errors, fits in 100 columns; a longer name widens only its own column.
void writeTable(const std::vector<PlayerStanding>& standings, std::ostream& out) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back(tableCells(standings.empty() ? PlayerStanding{} : standings.front(), true));
    const std::size_t width = rows.front().size();
    for (const auto& standing : standings) {
        rows.push_back(tableCells(standing, false));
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
                line += ' ';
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

// The decimals of the comparisons' figures: more than any points need, and few
// enough that the last bits of the arithmetic (which differ between a 32-bit
// and a 64-bit x86 build) never show.
constexpr int kComparisonDecimals = 6;

nlohmann::ordered_json optionalNumber(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(roundedTo(*value, kComparisonDecimals))
                 : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json comparisonJson(const PairComparison& comparison) {
    return {
        {"players", {comparison.playerA, comparison.playerB}},
        {"mean_difference", optionalNumber(comparison.meanDifference)},
        {"ci_low", optionalNumber(comparison.ciLow)},
        {"ci_high", optionalNumber(comparison.ciHigh)},
        {"method", kComparisonMethod},
        {"wins", comparison.wins},
        {"losses", comparison.losses},
        {"ties", comparison.ties},
    };
}

}  // namespace

nlohmann::ordered_json figureJson(const std::optional<double>& value) {
    return optionalNumber(value);
}

std::vector<ReportColumn> reportColumns(const std::vector<PlayerStanding>& standings) {
    std::vector<ReportColumn> columns;
    for (const Column& column :
         columnsOf(standings.empty() ? PlayerStanding{} : standings.front())) {
        columns.push_back({column.name, column.heading, column.errorKind});
    }
    return columns;
}

std::vector<std::string> reportValues(const PlayerStanding& standing) {
    std::vector<std::string> values;
    for (const Column& column : columnsOf(standing)) {
        values.push_back(column.value);
    }
    return values;
}

nlohmann::ordered_json reportJson(const std::vector<PlayerStanding>& standings,
                                  const std::vector<PairComparison>& comparisons) {
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const auto& standing : standings) {
        nlohmann::ordered_json player;
        for (Column& column : columnsOf(standing)) {
            player[column.name] = std::move(column.json);
        }
        players.push_back(std::move(player));
    }
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& comparison : comparisons) {
        pairs.push_back(comparisonJson(comparison));
    }
    return {{"players", std::move(players)}, {"comparisons", std::move(pairs)}};
}

void writeReport(const std::vector<PlayerStanding>& standings, ReportFormat format,
                 std::ostream& out, const std::vector<PairComparison>& comparisons) {
    switch (format) {
        case ReportFormat::Table:
            writeTable(standings, out);
            break;
        case ReportFormat::Csv:
            writeCsv(standings, out);
            break;
        case ReportFormat::Json:
            out << reportJson(standings, comparisons).dump(2) << '\n';
            break;
    }
}

}  // namespace glimmo::arena
