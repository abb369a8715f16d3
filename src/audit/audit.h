#pragma once

// The audit of a game record: is this zaznam.txt exactly what the judge wrote
// for this game file (and, when given, this closing summary)?

#include <istream>
#include <optional>
#include <string>

namespace glimmo::audit {

struct AuditVerdict {
    enum class Status {
        Clean = 0,       // the record is what the judge writes
        Differs = 1,     // the first difference is in `text`
        Unreadable = 2,  // a file cannot be read, or the game file is not a valid game
    };
    Status status = Status::Clean;
    // One line without its line end:
    // Clean:      "zaznam.txt: 50 turns, 366 points, ended: moves used up"
    // Differs:    "zaznam.txt:13: expected '...', found '...'" (or a sentence after
    //             "zaznam.txt: " where no single line can be shown); a summary's
    //             difference is named after the summary's file
    // Unreadable: what cannot be read and why; for an invalid game file the
    //             judge's own message
    std::string text;
};

// Audits the record file against the game file, and the summary file when one
// is given. The files are named in the verdict as given here.
AuditVerdict auditFiles(const std::string& gameFile, const std::string& recordFile,
                        const std::optional<std::string>& summaryFile);

// The same over open streams; `recordName` and `summaryName` name them in the
// verdict. `summary` may be null.
AuditVerdict auditStreams(const std::string& gameFile, const std::string& recordName,
                          std::istream& record, const std::string& summaryName,
                          std::istream* summary);

}  // namespace glimmo::audit
