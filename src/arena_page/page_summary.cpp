#include "arena_page/page_summary.h"

#include <cstdint>
#include <limits>

#include "arena/ranking_bands.h"
#include "arena/sequential_pairs.h"
#include "arena/sequential_report.h"
#include "record/endings.h"
#include "replay/page_data.h"
#include "replay/page_text.h"

namespace glimmo::arena_page {

namespace {

using Json = nlohmann::ordered_json;

// Texts from outside (names) as a JSON list of valid UTF-8.
Json textList(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const auto& text : texts) {
        list.push_back(replay::validUtf8(text));
    }
    return list;
}

// The report's columns (with whether each counts an error kind), each
// player's values as the csv writes them, each one's band, the comparisons,
// and the sequential test of an arena played until settled.
void addReport(const SummaryInput& input, Json& summary) {
    Json columns = Json::array();
    for (const auto& column : arena::reportColumns(input.standings)) {
        columns.push_back(
            {{"name", column.name}, {"heading", column.heading}, {"error", column.errorKind}});
    }
    Json rows = Json::array();
    for (const auto& standing : input.standings) {
        rows.push_back(textList(arena::reportValues(standing)));
    }
    summary["columns"] = std::move(columns);
    summary["rows"] = std::move(rows);
    summary["bands"] = arena::rankingBands(input.standings, input.comparisons);
    summary["comparisons"] =
        std::move(arena::reportJson(input.standings, input.comparisons)["comparisons"]);
    if (const auto test = arena::sequentialTestOf(input.loaded)) {
        const auto& players = input.loaded.plan->players;
        summary["sequential_test"] =
            arena::sequentialTestJson(*test, {players[0].name, players[1].name});
    }
}

// Writes one list per player of a value per game, null where it has none.
template <typename ValueOf>
void appendGrid(const arena::ArenaResults& loaded, ValueOf valueOf, std::string& out) {
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> row;
    out += '[';
    for (std::size_t p = 0; p < loaded.players.size(); ++p) {
        row.assign(loaded.games.size(), kNone);
        for (const arena::GamePoints& game : loaded.players[p].points) {
            row[game.game] = valueOf(game);
        }
        out += p == 0 ? "[" : ",[";
        for (std::size_t g = 0; g < row.size(); ++g) {
            if (g > 0) {
                out += ',';
            }
            out += row[g] == kNone ? "null" : std::to_string(row[g]);
        }
        out += ']';
    }
    out += ']';
}

}  // namespace

PlayedGames playedGames(const arena::ArenaResults& loaded) {
    PlayedGames played{loaded.resultCount, std::nullopt};
    if (!loaded.plan) {
        return played;
    }
    // The pairs of the shards that the directories hold.
    std::size_t planned = 0;
    for (const arena::Shard& shard : loaded.shards) {
        arena::ArenaPlan ofShard = *loaded.plan;
        ofShard.shard = shard;
        arena::forEachShardPair(ofShard, [&planned](const arena::Pair&) { ++planned; });
    }
    played.planned = planned;
    return played;
}

Json summaryFacts(const SummaryInput& input) {
    Json summary = {{"title", replay::validUtf8(input.title)}};
    addReport(input, summary);
    Json names = Json::array();
    for (const auto& player : input.loaded.players) {
        names.push_back(replay::validUtf8(player.standing.player));
    }
    summary["players"] = std::move(names);
    summary["games"] = textList(input.loaded.games);
    Json endings = Json::array();
    for (const auto& end : record::kGameEnds) {
        endings.push_back(
            {{"slug", end.slug}, {"words", end.words}, {"error", record::isError(end.end)}});
    }
    summary["endings"] = std::move(endings);
    const PlayedGames played = playedGames(input.loaded);
    summary["results"] = played.played;
    summary["planned"] = played.planned ? Json(*played.planned) : Json(nullptr);
    summary["limits"] = Json::parse(replay::PageData::limitsJson());
    return summary;
}

std::string summaryJson(const arena::ArenaResults& loaded, const Json& facts) {
    std::string json = replay::scriptSafeJson(facts.dump());
    // The grids hold numbers and null alone: put in as they are.
    json.pop_back();
    json += ",\"points\":";
    appendGrid(
        loaded, [](const arena::GamePoints& game) { return game.points; }, json);
    json += ",\"ends\":";
    appendGrid(
        loaded, [](const arena::GamePoints& game) { return static_cast<std::int64_t>(game.end); },
        json);
    json += '}';
    return json;
}

}  // namespace glimmo::arena_page
