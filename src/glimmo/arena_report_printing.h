#pragma once

// What glimmo arena and glimmo arena report print: the table (or csv, json),
// the list of games that ended in an error, and the arena's page.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/sequential_test.h"
#include "arena_page/arena_page.h"
#include "glimmo/arena_settings.h"

namespace glimmo::cli {

// The page's name in an arena directory when none is given.
constexpr const char* kPageName = "index.html";

// The games that ended in an error, with their messages and the judge's
// standard error.
void printErrorList(const std::vector<std::string>& directories);

// The report of arena directories: the table (or csv, json) on standard
// output, or the page, whose path is printed. Returns whether any game failed
// an audit.
// `shownTest`, when given, is the sequential test shown in place of the one of
// the directories' results.
bool printReport(const std::vector<std::string>& directories, const std::string& format, bool audit,
                 const std::string& pagePath,
                 std::size_t replayLimit = arena_page::kEmbeddedReplayLimit,
                 const std::optional<arena::SequentialTest>& shownTest = std::nullopt);

// Where the arena writes its page: --html, else DIR/index.html unless it plays
// one shard of several (the report of the merged shards makes the page then).
std::optional<std::string> arenaPagePath(const ArenaSettings& settings,
                                         const arena::ArenaPlan& plan);

}  // namespace glimmo::cli
