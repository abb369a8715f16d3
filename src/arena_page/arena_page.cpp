#include "arena_page/arena_page.h"

#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/error_list.h"
#include "arena/game_result.h"
#include "arena_page/arena_page_assets.h"
#include "arena_page/page_summary.h"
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

// What the page's script draws first: the summary, and whether the games'
// details and replays are in the page.
std::string summaryOf(const ArenaPageInput& input, bool details, bool embedded) {
    Json facts = summaryFacts({input.loaded, input.standings, input.comparisons, input.title});
    facts["details"] = details;
    facts["embedded"] = embedded;
    facts["replayLimit"] = input.replayLimit;
    if (!details) {
        facts["errorsCommand"] =
            replay::validUtf8(arena::errorListCommand(input.loaded.directories));
    }
    return summaryJson(input.loaded, facts);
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

bool holdsGameDetails(std::size_t resultCount) { return resultCount <= kDetailedResultLimit; }

arena::ArenaResults loadPageResults(const std::vector<std::string>& directories) {
    arena::ArenaResults loaded = arena::loadArenaResults(directories);
    if (holdsGameDetails(loaded.resultCount)) {
        loaded = arena::loadArenaResults(directories, true);
    }
    return loaded;
}

std::string arenaTitle(const std::vector<std::string>& directories) {
    std::string title = "Arena";
    for (const auto& directory : directories) {
        title += ' ';
        title += directory;
    }
    return title;
}

std::string arenaPage(const ArenaPageInput& input) {
    const arena::ArenaResults& loaded = input.loaded;
    const bool details =
        holdsGameDetails(loaded.resultCount) && loaded.results.size() == loaded.resultCount;
    bool embedded = false;
    std::string elements;
    if (details) {
        const Numbering numbering = numberingOf(loaded);
        const std::vector<std::string> paths = gamePaths(loaded);
        std::vector<RunPlace> runs;
        std::vector<std::size_t> gameOfRun;
        for (std::size_t i = 0; i < loaded.results.size(); ++i) {
            runs.push_back({loaded.resultDirectory[i], &loaded.results[i],
                            loaded.plan ? &*loaded.plan : nullptr});
            gameOfRun.push_back(numbering.games.at(loaded.results[i].game));
        }
        const auto games = loadGames(paths);
        const std::vector<RecordData> records =
            recordsOf(runs, gameOfRun, games, input.replayLimit, embedded);
        elements = dataElements(runs, gameOfRun, paths, games, records, numbering, embedded);
    }
    const std::string summary = summaryOf(input, details, embedded);
    const std::string title = replay::htmlText(input.title);
    const std::string style =
        std::string(replay::assets::replayCss()) + "\n" + std::string(assets::arenaCss());
    std::ostringstream page;
    replay::writeFilledTemplate(page, assets::arenaHtml(),
                                {
                                    {"@LIVE@", input.live ? " data-live=\"1\"" : ""},
                                    {"@CONNECT@", input.live ? "'self'" : "'none'"},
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
