/*
 * Replays a record against its game file and turns the outcome into a verdict with one line of
 * text. auditFiles opens the files and hands the streams to auditStreams, which runs the record to
 * its end and then checks the summary, if there is one, against the ending, moves and points the
 * replay arrived at. The first trouble met decides the verdict.
 */
#include "audit/audit.h"

#include <filesystem>
#include <fstream>

#include "audit/summary_check.h"
#include "driver/runtime_exception.h"
#include "record/end_messages.h"
#include "record/record_replay.h"
#include "texts/glosses.h"

namespace glimmo::audit {

namespace {

using Status = AuditVerdict::Status;

std::string counted(std::int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "NAME:LINE: message", or "NAME: message" where no single line can be shown.
std::string located(const std::string& name, std::int64_t line, const std::string& message) {
    return line > 0 ? name + ":" + std::to_string(line) + ": " + message : name + ": " + message;
}

// Opens a file for reading, or says why it cannot be read.
std::optional<std::string> openForReading(const std::string& name, std::ifstream& file) {
    std::error_code error;
    // Asked first because on some systems a directory opens as a stream and fails only when read.
    // With `error` given the query does not throw; if it fails, the open below reports the
    // trouble.
    if (std::filesystem::is_directory(name, error)) {
        return "cannot read " + name + ": it is a directory";
    }
    // Binary, so that line ends reach the audit unchanged.
    file.open(name, std::ios::binary);
    if (!file.is_open()) {
        return "cannot read " + name + ": it does not exist or is not readable";
    }
    return std::nullopt;
}

}  // namespace

AuditVerdict auditStreams(const std::string& gameFile, const std::string& recordName,
                          std::istream& record, const std::string& summaryName,
                          std::istream* summary) {
    std::int64_t turns = 0;
    RecordedEnd end;
    try {
        record::RecordReplay replay(gameFile, record, false);
        record::Turn turn;
        while (replay.next(turn)) {
            ++turns;
        }
        // Read after the last turn, when the replay's totals are final; checkSummary compares
        // against these.
        end = {replay.ending(), replay.moveCount() == 0, replay.movesPlayed(), replay.points()};
    } catch (const RuntimeException& invalidGame) {
        return {Status::Unreadable, gameFile + ": " + texts::withGloss(invalidGame.what())};
    } catch (const record::AuditFailure& difference) {
        return {Status::Differs, located(recordName, difference.line(), difference.what())};
    }
    // Reached only when the record itself holds, so a difference in the record is reported before
    // one in the summary.
    if (summary != nullptr) {
        if (const auto difference = checkSummary(*summary, end)) {
            return {Status::Differs, located(summaryName, difference->line, difference->message)};
        }
    }
    return {Status::Clean,
            recordName + ": " + counted(turns, "turn") + ", " + counted(end.points, "point") +
                ", ended: " + std::string(record::endingName(end.ending, summary != nullptr))};
}

AuditVerdict auditFiles(const std::string& gameFile, const std::string& recordFile,
                        const std::optional<std::string>& summaryFile) {
    std::ifstream record;
    if (const auto trouble = openForReading(recordFile, record)) {
        return {Status::Unreadable, *trouble};
    }
    std::ifstream summary;
    if (summaryFile) {
        if (const auto trouble = openForReading(*summaryFile, summary)) {
            return {Status::Unreadable, *trouble};
        }
    }
    // The pointer, not the name, tells whether there is a summary: without one the empty name is
    // never shown.
    return auditStreams(gameFile, recordFile, record, summaryFile.value_or(""),
                        summaryFile ? &summary : nullptr);
}

}  // namespace glimmo::audit
