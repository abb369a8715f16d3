#pragma once

// One game of one player as the arena's page embeds it: the judge's message and
// the start of its standard error for a game that ended in an error, and the
// record for the replay viewer (without the game file's part, which the page
// holds once per game).

#include <cstddef>
#include <optional>
#include <string>

#include "arena/arena_plan.h"
#include "arena/game_result.h"
#include "rules/board.h"

namespace glimmo::arena_page {

// How much of the judge's standard error the page shows.
inline constexpr std::size_t kStderrExcerpt = 2048;

// A game file as loaded once for all its records.
struct LoadedGame {
    std::string path;
    Board start;
    RefillColumns refill;
};

// Where a result's files are: the arena directory it was found in.
struct RunPlace {
    std::string arenaDirectory;
    const arena::GameResult* result = nullptr;
    const arena::ArenaPlan* plan = nullptr;  // the arena's, when it is known
};

// The start of the judge's standard error as kept by the arena, valid UTF-8;
// empty when there is none or it cannot be read.
std::string stderrExcerpt(const RunPlace& run);

// The record's replay data (replay::PageData::recordJson), or the reason it
// cannot be shown in `refused`.
struct RecordData {
    std::optional<std::string> json;
    std::string refused;
};
RecordData recordData(const RunPlace& run, const LoadedGame& game);

// The glimmo replay command that shows the run's game (its files named as the
// arena keeps them), each word as the shell takes it, valid UTF-8: what the page
// names for a game whose record it does not hold.
std::string replayCommand(const RunPlace& run, const std::string& gamePath);

// The run's object for the page (safe inside a <script> element): its ending,
// message, stderr excerpt, record and game file paths, and `record` (JSON text
// or null) with `refused`; without the record, the `command` that shows it;
// with the plan, `turnCommand`: the glimmo turn command's words before and
// after a turn's number (arena_page/turn_command.h); with output kept by
// --keep-output, `turnOutput`: for each turn that wrote any, {"movesLeft",
// "stdout", "stdoutLength", "stderr", "stderrLength"} (the texts as kept,
// valid UTF-8; the lengths all that the player wrote).
std::string runJson(const RunPlace& run, const std::string& gamePath, const RecordData& record);

}  // namespace glimmo::arena_page
