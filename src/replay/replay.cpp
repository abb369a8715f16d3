/*
 * Replays a recorded game either into an HTML page or into terminal text. Both entry points run
 * the same reader, which pulls one turn after another from the record and hands it to a callback:
 * one gathers page data, the other prints. The reader comes back afterwards, because the ending,
 * the counts and the points are taken from it once the record has been read through.
 */
#include "replay/replay.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "record/record_replay.h"
#include "replay/page_data.h"
#include "replay/replay_page.h"
#include "replay/text_view.h"
#include "replay/whole_file.h"

namespace glimmo::replay {

namespace {

// The first difference, named as the audit names it. (The command audits the
// record before it is replayed; this is for a record changed in between.)
std::string auditMessage(const std::string& recordFile, const record::AuditFailure& failure) {
    if (failure.line() > 0) {
        return recordFile + ":" + std::to_string(failure.line()) + ": " + failure.what();
    }
    return recordFile + ": " + failure.what();
}

// Reads the whole record turn by turn, handing each turn to `onTurn`, and
// returns the replay for its ending. A record that is not what the judge would
// have written is refused with the audit's message.
template <typename OnTurn>
std::unique_ptr<record::RecordReplay> replayRecord(const std::string& gameFile,
                                                   const std::string& recordFile, bool withWaves,
                                                   OnTurn onTurn) {
    std::ifstream in(recordFile, std::ios::binary);
    if (!in) {
        throw ReplayInputError("cannot open the record '" + recordFile + "'");
    }
    std::unique_ptr<record::RecordReplay> replay;
    try {
        // Built in a try of its own, so that a defect found here is reported under the game file's
        // name and not the record's.
        replay = std::make_unique<record::RecordReplay>(gameFile, in, withWaves);
    } catch (const RuntimeException& defect) {
        throw ReplayInputError(gameFile + ": " + defect.what());
    }
    try {
        // One Turn serves the whole loop, so a callback must copy what it keeps. It also runs
        // before later turns are checked: a refusal can follow turns already handed over.
        record::Turn turn;
        while (replay->next(turn)) {
            onTurn(turn);
        }
    } catch (const record::AuditFailure& failure) {
        throw RecordRefused(auditMessage(recordFile, failure));
    }
    // The stream ends with this function, so callers may ask the replay for its results but must
    // not read another turn.
    return replay;
}

}  // namespace

void makeReplayPage(const std::string& gameFile, const std::string& recordFile,
                    const std::string& outputFile, const std::string& title) {
    Board start;
    RefillColumns refill;
    try {
        loadGameDescription(gameFile, start, refill);
    } catch (const RuntimeException& defect) {
        throw ReplayInputError(gameFile + ": " + defect.what());
    }
    PageData data(start, refill);
    const auto replay = replayRecord(gameFile, recordFile, false,
                                     [&data](const record::Turn& turn) { data.addTurn(turn); });
    PageFacts facts;
    facts.title = title;
    facts.gameFile = gameFile;
    facts.recordFile = recordFile;
    facts.moveCount = replay->moveCount();
    facts.movesPlayed = replay->movesPlayed();
    facts.points = replay->points();
    facts.ending = replay->ending();
    std::ostringstream page;
    writeReplayPage(page, title, data.json(facts));
    writeFileWhole(outputFile, page.str());
}

void printReplayText(const std::string& gameFile, const std::string& recordFile, std::int32_t turn,
                     bool colour, std::ostream& out) {
    std::int32_t turns = 0;
    const auto replay = replayRecord(gameFile, recordFile, true, [&](const record::Turn& shown) {
        // Counted for hidden turns too: the range check and the ending below need the full number.
        ++turns;
        if (turn == 0 || shown.number == turn) {
            writeTurnText(out, shown, colour);
        }
    });
    // Known only after the whole record is read: asking for turn 9 of 5 gives "the record holds
    // turns 1 to 5, not turn 9".
    if (turn > turns) {
        throw ReplayInputError(
            "the record holds " +
            (turns == 0 ? std::string("no turn") : "turns 1 to " + std::to_string(turns)) +
            ", not turn " + std::to_string(turn));
    }
    if (turn == 0 || turn == turns) {
        writeEndingText(out, replay->ending(), turns, replay->movesPlayed(), replay->points());
    }
}

}  // namespace glimmo::replay
