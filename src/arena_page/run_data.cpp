/*
 * Gathers what the page shows of one player's game and writes it as one JSON object. The parts
 * meet in runJson: it takes the result's fields, reads the judge's standard error and the kept
 * turn output from the judge's output directory, and puts in the replay data or the refusal from a
 * RecordData, which recordData fills. Files are read through arena::readRunFile with a byte limit,
 * and one that gives no bytes leaves its part empty or refused. Their texts pass through
 * replay::validUtf8 before they enter the JSON, since dump() throws on invalid UTF-8.
 */
#include "arena_page/run_data.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arena/arena_paths.h"
#include "arena/game_result.h"
#include "arena/kept_output.h"
#include "arena/run_file.h"
#include "arena_page/turn_command.h"
#include "driver/runtime_exception.h"
#include "files/file_names.h"
#include "record/endings.h"
#include "record/record_replay.h"
#include "replay/page_data.h"
#include "replay/page_text.h"
#include "sandbox/shell_quote.h"
#include "sandbox/turn_output_limits.h"
#include "texts/glosses.h"

namespace glimmo::arena_page {

namespace fs = std::filesystem;

namespace {

// `run.result` is null by default and is followed here unchecked, so it must be set before a
// RunPlace is used.
fs::path runDirectory(const RunPlace& run) {
    return arena::gameRunDirectory(run.arenaDirectory, run.result->player, run.result->game);
}

fs::path judgeDirectory(const RunPlace& run) {
    return arena::judgeOutputDirectory(run.arenaDirectory, run.result->player, run.result->game);
}

std::string recordPath(const RunPlace& run) { return (runDirectory(run) / kRecordName).string(); }

}  // namespace

std::string stderrExcerpt(const RunPlace& run) {
    const arena::RunFileRead read = arena::readRunFile(
        judgeDirectory(run).string(), arena::kJudgeStderrFile, arena::kKeptOutputLimit);
    if (!read.bytes) {
        return "";
    }
    // Cut by bytes first and made valid after: a character split at byte 2048 would otherwise
    // leave invalid UTF-8 at the end.
    return replay::validUtf8(std::string_view(*read.bytes).substr(0, kStderrExcerpt));
}

namespace {

// One entry of the kept turn output: "turn MOVES OUT_KEPT OUT_ALL ERR_KEPT
// ERR_ALL\n" and the kept bytes; false at the end or at anything else.
bool nextTurnOutput(std::string_view& rest, nlohmann::ordered_json& entry) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    std::istringstream header{std::string(rest.substr(0, end))};
    std::string word;
    long long moves = 0;
    std::size_t outKept = 0;
    std::size_t errKept = 0;
    unsigned long long outAll = 0;
    unsigned long long errAll = 0;
    // Each kept count is held to the limit before the two are added, so their sum cannot wrap; a
    // count of "-1" reads as a huge unsigned number and fails here too. `end` lies inside `rest`,
    // so the subtraction cannot go below zero.
    if (!(header >> word >> moves >> outKept >> outAll >> errKept >> errAll) || word != "turn" ||
        outKept > GLIMMO_TURN_OUTPUT_LIMIT || errKept > GLIMMO_TURN_OUTPUT_LIMIT ||
        rest.size() - end - 1 < outKept + errKept) {
        return false;
    }
    // The kept bytes are taken by count and not searched for a line end, so they may hold newlines
    // or even a line that looks like a header. With "turn 12 5 9000 0 0", the next 5 bytes are
    // stdout, its full length is 9000 and stderr is empty.
    rest.remove_prefix(end + 1);
    entry = {{"movesLeft", moves},
             {"stdout", replay::validUtf8(rest.substr(0, outKept))},
             {"stdoutLength", outAll},
             {"stderr", replay::validUtf8(rest.substr(outKept, errKept))},
             {"stderrLength", errAll}};
    rest.remove_prefix(outKept + errKept);
    return true;
}

// The kept output's entries; an empty array when none was kept.
nlohmann::ordered_json turnOutput(const RunPlace& run) {
    const arena::RunFileRead read = arena::readRunFile(
        judgeDirectory(run).string(), arena::kTurnOutputFile, GLIMMO_GAME_OUTPUT_LIMIT);
    nlohmann::ordered_json turns = nlohmann::ordered_json::array();
    if (!read.bytes) {
        return turns;
    }
    std::string_view rest = *read.bytes;
    // Stops at the first entry that does not parse and keeps those before it. The moved-from
    // `entry` is assigned anew by each successful call.
    for (nlohmann::ordered_json entry; nextTurnOutput(rest, entry);) {
        turns.push_back(std::move(entry));
    }
    return turns;
}

}  // namespace

RecordData recordData(const RunPlace& run, const LoadedGame& game) {
    // The record lies where the player could write: read as the arena reads it.
    const arena::RunFileRead read =
        arena::readRunFile(runDirectory(run).string(), kRecordName, arena::kRecordLimit);
    if (!read.bytes) {
        return {std::nullopt, read.problem};
    }
    std::istringstream in(*read.bytes);
    try {
        record::RecordReplay replay(game.path, in, false);
        replay::PageData data(game.start, game.refill);
        record::Turn turn;
        // The facts below are read once the loop has taken the record to its end; a difference
        // found on the way throws, and no partial data is returned.
        while (replay.next(turn)) {
            data.addTurn(turn);
        }
        replay::PageFacts facts;  // the title and the files' names are the run's
        facts.moveCount = replay.moveCount();
        facts.movesPlayed = replay.movesPlayed();
        facts.points = replay.points();
        facts.ending = replay.ending();
        return {data.recordJson(facts), ""};
    } catch (const record::AuditFailure& failure) {
        std::string where = kRecordName;
        // A line of 0 means that no single line is to blame, so the name then stands alone.
        if (failure.line() > 0) {
            where += ':';
            where += std::to_string(failure.line());
        }
        return {std::nullopt, where + ": " + failure.what()};
    } catch (const RuntimeException& defect) {
        return {std::nullopt, game.path + ": " + defect.what()};
    }
}

std::string replayCommand(const RunPlace& run, const std::string& gamePath) {
    // Player "p1" and game "g2" give the page "p1-g2.html".
    const std::string page = run.result->player + "-" + run.result->game + ".html";
    return replay::validUtf8("glimmo replay " + sandbox::shellWord(gamePath) + " " +
                             sandbox::shellWord(recordPath(run)) + " -o " +
                             sandbox::shellWord(page));
}

std::string runJson(const RunPlace& run, const std::string& gamePath, const RecordData& record) {
    const arena::GameResult& result = *run.result;
    const bool failed = record::isError(result.kind);
    nlohmann::ordered_json data = {
        {"error", failed},
        {"ending", record::namesOf(result.kind).slug},
        {"message", replay::validUtf8(texts::withGloss(result.message))},
        {"moves", result.moves},
        {"points", result.points},
        {"maxRunMs", result.maxRunMs},
        {"stderr", failed ? stderrExcerpt(run) : std::string()},
        {"gameFile", replay::validUtf8(gamePath)},
        {"recordFile", replay::validUtf8(recordPath(run))},
        {"refused", replay::validUtf8(record.refused)},
    };
    if (!record.json) {
        data["command"] = replayCommand(run, gamePath);
    }
    if (auto kept = turnOutput(run); !kept.empty()) {
        data["turnOutput"] = std::move(kept);
    }
    // Left out when no plan is known, and also when the plan does not name the player.
    if (const auto turn = run.plan ? turnCommand(*run.plan, run.arenaDirectory, result.player,
                                                 gamePath, recordPath(run))
                                   : std::nullopt) {
        data["turnCommand"] = {replay::validUtf8(turn->beforeTurn),
                               replay::validUtf8(turn->afterTurn)};
    }
    // The closing brace is taken off, the record appended as the last member and the brace put
    // back: {"refused":""} would become {"refused":"","record":null}. `data` always has members,
    // so the comma is right.
    std::string json = replay::scriptSafeJson(data.dump());
    // The record's data is already safe JSON text: put in as it is.
    json.pop_back();
    json += ",\"record\":";
    json += record.json ? *record.json : "null";
    json += '}';
    return json;
}

}  // namespace glimmo::arena_page
