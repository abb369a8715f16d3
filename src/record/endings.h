#pragma once

// Every way a game can end, as finely as anything here tells it, with its
// names: the one table that the record model, the audit, the arena and its
// report, and the replay page take their words for an ending from.
//
// The record is coarser than the judge's summary: a record that stops after
// its run time cannot tell a missing vystup.txt from a refused move line, so
// the record model ends such a game with NoMove, which the summary and the
// arena split into MissingOutput and BadMoveLine. The last four endings are
// the arena's own: three for a judge whose result it cannot trust, one for a
// player that could not be run at all (its game was never played).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glimmo::record {

enum class GameEnd : std::uint8_t {
    MovesUsedUp,
    NoValidMove,
    TimeLimit,
    NoMove,  // the record's: MissingOutput or BadMoveLine
    MissingOutput,
    BadMoveLine,
    ScoredNothing,
    EndlessCascade,
    OtherError,
    JudgeKilled,
    BadRecord,
    AuditRejected,
    NotRunnable,
};
inline constexpr std::size_t kGameEndCount = 13;

struct GameEndNames {
    GameEnd end;
    std::string_view slug;      // a key: the replay page's "ending"
    std::string_view column;    // the arena report's csv and json column ("" where none)
    std::string_view heading;   // the arena report table's heading ("" where none)
    std::string_view words;     // a few words: the audit's verdict, "ended: ..."
    std::string_view sentence;  // what happened, as "Turn 7 failed: " goes on
};

inline constexpr std::array<GameEndNames, kGameEndCount> kGameEnds = {{
    {GameEnd::MovesUsedUp, "moves-used-up", "moves_used_up", "used-up", "moves used up",
     "the moves were used up."},
    {GameEnd::NoValidMove, "no-valid-move", "no_valid_move", "no-valid", "no valid move left",
     "no exchange of neighbours scored any more."},
    {GameEnd::TimeLimit, "time-limit", "time_limit", "time-out", "player over the time limit",
     "the player ran longer than the time limit."},
    {GameEnd::NoMove, "no-move", "", "", "no move read from vystup.txt",
     "no move could be read from vystup.txt."},
    {GameEnd::MissingOutput, "missing-output", "missing_output", "no-output", "no vystup.txt left",
     "the player left no vystup.txt."},
    {GameEnd::BadMoveLine, "bad-move-line", "bad_move_line", "bad-line", "bad move line",
     "vystup.txt held no move line that could be read."},
    {GameEnd::ScoredNothing, "scored-nothing", "scored_nothing", "no-triple", "move scored nothing",
     "the move makes no triple."},
    {GameEnd::EndlessCascade, "endless-cascade", "endless_cascade", "cascade", "endless cascade",
     "the cascade of the move does not end."},
    {GameEnd::OtherError, "other-error", "other_errors", "other", "another failure",
     "the judge failed otherwise (its files, or the game file)."},
    {GameEnd::JudgeKilled, "judge-killed", "judge_killed", "hung", "judge stopped by the arena",
     "the judge did not finish in time and the arena stopped it."},
    {GameEnd::BadRecord, "bad-record", "bad_record", "bad-record", "record not readable safely",
     "the record was no regular file that could be read."},
    {GameEnd::AuditRejected, "audit-rejected", "audit_rejected", "rejected",
     "record failed its audit", "the record failed its audit."},
    {GameEnd::NotRunnable, "not-runnable", "not_runnable", "unrunnable", "player could not be run",
     "the player's build failed or its command could not be run: the game was not played."},
}};

constexpr bool listedInOrder() {
    for (std::size_t i = 0; i < kGameEndCount; ++i) {
        if (static_cast<std::size_t>(kGameEnds[i].end) != i) {
            return false;
        }
    }
    return true;
}
static_assert(listedInOrder(), "kGameEnds lists every ending at its own index");

// Whether the ending is an error: all but the first two, a game played out.
constexpr bool isError(GameEnd end) { return end >= GameEnd::TimeLimit; }

// Whether the ending is one of the arena's own, which come last.
constexpr bool isArenasOwn(GameEnd end) { return end >= GameEnd::JudgeKilled; }

constexpr const GameEndNames& namesOf(GameEnd end) {
    return kGameEnds[static_cast<std::size_t>(end)];
}

}  // namespace glimmo::record
