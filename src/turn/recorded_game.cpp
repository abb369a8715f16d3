/*
 * Reads a game's turns by auditing its record first and then replaying the same open stream, so a
 * refused record ends in a TurnError and gives no turns. refillAtTurn later joins a turn's cursors
 * to the refill lines kept from the game.
 */
#include "turn/recorded_game.h"

#include <filesystem>
#include <fstream>

#include "audit/audit.h"
#include "files/game_description.h"
#include "turn/turn_error.h"

namespace glimmo::turn {

RecordedGame readRecordedGame(const std::string& gameFile, const std::string& recordFile) {
    // The record is opened once: the turns are read from the bytes that
    // passed the audit.
    std::error_code error;
    std::ifstream record;
    if (!std::filesystem::is_directory(recordFile, error)) {
        record.open(recordFile, std::ios::binary);
    }
    const audit::AuditVerdict verdict =
        record.is_open() ? audit::auditStreams(gameFile, recordFile, record, "", nullptr)
                         : audit::auditFiles(gameFile, recordFile, std::nullopt);
    if (verdict.status != audit::AuditVerdict::Status::Clean) {
        throw TurnError(verdict.text);
    }
    // The audit has moved through the stream and may have left its end or fail flag set; seekg
    // fails on a stream with failbit, so the flags go first.
    record.clear();
    record.seekg(0);
    RecordedGame game;
    Board board;
    loadGameDescription(gameFile, board, game.refill);
    record::RecordReplay replay(gameFile, record, false);
    record::Turn turn;
    while (replay.next(turn)) {
        game.turns.push_back(turn);
    }
    return game;
}

RefillColumns refillAtTurn(const RecordedGame& game, const record::Turn& turn) {
    RefillColumns refill = game.refill;
    for (std::size_t column = 0; column < refill.size(); ++column) {
        refill[column].cursor = turn.refillCursors[column];
    }
    return refill;
}

}  // namespace glimmo::turn
