#include "arena_page/arena_page.h"

#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/game_result.h"
#include "arena/sequential_pairs.h"
#include "arena/sequential_report.h"
#include "arena_page/arena_page_assets.h"
#include "arena_page/run_data.h"
#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "record/endings.h"
#include "replay/page_assets.h"
#include "replay/page_data.h"
#include "replay/page_text.h"
#include "replay/replay_page.h"
#include "replay/whole_file.h"

namespace glimmo::arena_page {

namespace {

using Json = nlohmann::ordered_json;

// The players and games by name, numbered as ArenaResults numbers them.
struct Numbering {
    std::map<std::string, std::size_t> players;
    std::map<std::string, std::size_t> games;
};

Numbering numberingOf(const arena::ArenaResults& loaded) {
    Numbering numbering;
    for (std::size_t p = 0; p < loaded.players.size(); ++p) {
        numbering.players[loaded.players[p].standing.player] = p;
    }
    for (std::size_t g = 0; g < loaded.games.size(); ++g) {
        numbering.games[loaded.games[g]] = g;
    }
    return numbering;
}

// Each game's file as the plan names it ("" where it does not).
std::vector<std::string> gamePaths(const arena::ArenaResults& loaded) {
    std::map<std::string, std::string> byName;
    if (loaded.plan) {
        for (const auto& game : loaded.plan->games) {
            byName[game.name] = game.path;
        }
    }
    std::vector<std::string> paths;
    for (const auto& name : loaded.games) {
        paths.push_back(byName[name]);
    }
    return paths;
}

// The games whose files load, each once for all its records.
std::vector<std::optional<LoadedGame>> loadGames(const std::vector<std::string>& paths) {
    std::vector<std::optional<LoadedGame>> games(paths.size());
    for (std::size_t g = 0; g < paths.size(); ++g) {
        if (paths[g].empty()) {
            continue;
        }
        LoadedGame game{paths[g], {}, {}};
        try {
            loadGameDescription(game.path, game.start, game.refill);
            games[g] = std::move(game);
        } catch (const RuntimeException&) {
            // Its records are then refused with the loader's message.
        }
    }
    return games;
}

// Texts from outside (names, paths) as a JSON list of valid UTF-8.
Json textList(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const auto& text : texts) {
        list.push_back(replay::validUtf8(text));
    }
    return list;
}

std::string runId(std::size_t player, std::size_t game) {
    return "run-" + std::to_string(player) + "-" + std::to_string(game);
}

// The records' replay data, in the order of the results; none at all when
// together they would pass `limit` bytes.
std::vector<RecordData> recordsOf(const std::vector<RunPlace>& runs,
                                  const std::vector<std::size_t>& gameOfRun,
                                  const std::vector<std::optional<LoadedGame>>& games,
                                  std::size_t limit, bool& embedded) {
    std::vector<RecordData> records(runs.size());
    std::size_t bytes = 0;
    embedded = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& game = games[gameOfRun[i]];
        if (!game) {
            records[i].refused = "the game file cannot be loaded";
            continue;
        }
        records[i] = recordData(runs[i], *game);
        bytes += records[i].json ? records[i].json->size() : 0;
        if (bytes > limit) {
            embedded = false;
            return std::vector<RecordData>(runs.size());
        }
    }
    return records;
}

// The report's columns (with whether each counts an error kind), each
// player's values as the csv writes them, the comparisons, and the sequential
// test of an arena played until settled.
void addReport(const ArenaPageInput& input, Json& summary) {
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
    summary["comparisons"] =
        std::move(arena::reportJson(input.standings, input.comparisons)["comparisons"]);
    if (const auto test = arena::sequentialTestOf(input.loaded)) {
        const auto& players = input.loaded.plan->players;
        summary["sequential_test"] =
            arena::sequentialTestJson(*test, {players[0].name, players[1].name});
    }
}

// Per player (in the arena's order) and game: the points and how the game
// ended (an index into "endings", each with whether it is an error), null
// where the player has no result.
void addGames(const arena::ArenaResults& loaded, const std::vector<RunPlace>& runs,
              const Numbering& numbering, Json& summary) {
    Json names = Json::array();
    Json points = Json::array();
    Json ends = Json::array();
    for (const auto& player : loaded.players) {
        names.push_back(player.standing.player);
        points.push_back(Json(std::vector<std::nullptr_t>(loaded.games.size())));
        ends.push_back(Json(std::vector<std::nullptr_t>(loaded.games.size())));
    }
    for (const RunPlace& run : runs) {
        const std::size_t p = numbering.players.at(run.result->player);
        const std::size_t g = numbering.games.at(run.result->game);
        points[p][g] = run.result->points;
        ends[p][g] = static_cast<int>(run.result->kind);
    }
    Json endings = Json::array();
    for (const auto& end : record::kGameEnds) {
        endings.push_back(
            {{"slug", end.slug}, {"words", end.words}, {"error", record::isError(end.end)}});
    }
    summary["players"] = std::move(names);
    summary["games"] = textList(loaded.games);
    summary["points"] = std::move(points);
    summary["ends"] = std::move(ends);
    summary["endings"] = std::move(endings);
}

// What the page's script draws first: the report and each game's points, and
// whether the games' replays are in the page.
Json summaryOf(const ArenaPageInput& input, const std::vector<RunPlace>& runs,
               const Numbering& numbering, bool embedded) {
    Json summary = {{"title", replay::validUtf8(input.title)}};
    addReport(input, summary);
    addGames(input.loaded, runs, numbering, summary);
    summary["embedded"] = embedded;
    summary["replayLimit"] = input.replayLimit;
    summary["limits"] = Json::parse(replay::PageData::limitsJson());
    return summary;
}

// Without the records: per player (in the arena's order) and game, the command
// that shows it, null where the player has no result. The page reads it only
// when it opens a game.
std::string commandsElement(const std::vector<RunPlace>& runs,
                            const std::vector<std::size_t>& gameOfRun,
                            const std::vector<std::string>& paths, const Numbering& numbering) {
    Json commands = Json::array();
    for (std::size_t p = 0; p < numbering.players.size(); ++p) {
        commands.push_back(Json(std::vector<std::nullptr_t>(numbering.games.size())));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        commands[numbering.players.at(runs[i].result->player)][gameOfRun[i]] =
            replayCommand(runs[i], paths[gameOfRun[i]]);
    }
    return "<script type=\"application/json\" id=\"commands\">" +
           replay::scriptSafeJson(commands.dump()) + "</script>\n";
}

// The page's data elements: each game file's (when the records are embedded),
// each game's of each player, and without the records the commands that show
// them.
std::string dataElements(const std::vector<RunPlace>& runs,
                         const std::vector<std::size_t>& gameOfRun,
                         const std::vector<std::string>& paths,
                         const std::vector<std::optional<LoadedGame>>& games,
                         const std::vector<RecordData>& records, const Numbering& numbering,
                         bool embedded) {
    std::string elements;
    for (std::size_t g = 0; g < games.size() && embedded; ++g) {
        if (games[g]) {
            elements += "<script type=\"application/json\" id=\"game-" + std::to_string(g) + "\">" +
                        replay::PageData::gameJson(games[g]->start, games[g]->refill) +
                        "</script>\n";
        }
    }
    // Without the records, only a game that ended in an error has data of its
    // own: the judge's message and the start of its stderr.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!embedded && !record::isError(runs[i].result->kind)) {
            continue;
        }
        const std::size_t player = numbering.players.at(runs[i].result->player);
        elements += "<script type=\"application/json\" id=\"" + runId(player, gameOfRun[i]) +
                    "\">" + runJson(runs[i], paths[gameOfRun[i]], records[i]) + "</script>\n";
    }
    if (!embedded) {
        elements += commandsElement(runs, gameOfRun, paths, numbering);
    }
    return elements;
}

}  // namespace

std::string arenaPage(const ArenaPageInput& input) {
    const arena::ArenaResults& loaded = input.loaded;
    const Numbering numbering = numberingOf(loaded);
    const std::vector<std::string> paths = gamePaths(loaded);
    std::vector<RunPlace> runs;
    std::vector<std::size_t> gameOfRun;
    for (std::size_t i = 0; i < loaded.results.size(); ++i) {
        runs.push_back(
            {loaded.resultDirectory[i], &loaded.results[i], loaded.plan ? &*loaded.plan : nullptr});
        gameOfRun.push_back(numbering.games.at(loaded.results[i].game));
    }
    const auto games = loadGames(paths);
    bool embedded = false;
    const std::vector<RecordData> records =
        recordsOf(runs, gameOfRun, games, input.replayLimit, embedded);

    const std::string elements =
        dataElements(runs, gameOfRun, paths, games, records, numbering, embedded);
    const std::string summary =
        replay::scriptSafeJson(summaryOf(input, runs, numbering, embedded).dump());
    const std::string title = replay::htmlText(input.title);
    const std::string style =
        std::string(replay::assets::replayCss()) + "\n" + std::string(assets::arenaCss());
    std::ostringstream page;
    replay::writeFilledTemplate(page, assets::arenaHtml(),
                                {
                                    {"@TITLE@", title},
                                    {"@STYLE@", style},
                                    {"@VIEWER@", replay::assets::viewerHtml()},
                                    {"@DATA@", summary},
                                    {"@SCRIPT@", assets::arenaJs()},
                                    {"@RUNS@", elements},
                                });
    return page.str();
}

void writeArenaPage(const ArenaPageInput& input, const std::string& path) {
    replay::writeFileWhole(path, arenaPage(input));
}

}  // namespace glimmo::arena_page
