#pragma once

// glimmo replay's work: a game file and its record (audited before, see
// audit/audit.h), shown as a page or as text.

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

namespace glimmo::replay {

// The record is not what the judge would have written: the audit's message.
class RecordRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be read or written, or a turn the record does not hold.
class ReplayInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the page to `outputFile`, created or replaced whole, only once the whole
// record has been read and found to be what the judge writes.
void makeReplayPage(const std::string& gameFile, const std::string& recordFile,
                    const std::string& outputFile, const std::string& title);

// Prints turn `turn` (1 for the first) as it is read, or every turn and the
// ending when `turn` is 0.
void printReplayText(const std::string& gameFile, const std::string& recordFile, std::int32_t turn,
                     bool colour, std::ostream& out);

}  // namespace glimmo::replay
