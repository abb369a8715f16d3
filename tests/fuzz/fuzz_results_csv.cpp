// Arbitrary bytes as an arena's results.csv, read back as a resume and a
// report read it (a kill can leave a torn last line; another program may have
// written CR LF or quoted anything). Checks:
//
// - the records read a block at a time are those of a plain model of the
//   grammar (a record ends at a line feed outside quotes; a quote opens and
//   closes quoting, two quotes inside stand for one; a CR just before the
//   record's line feed, outside quotes, belongs to no field), and a torn tail
//   is told apart;
// - the report's reading gives the results of the model's records in order, or
//   refuses the file exactly when the model finds a bad header or a record
//   that is no result;
// - reading the file in two pieces, as a report that follows a running arena
//   does, gives the same results as reading it whole;
// - each result read, written again, reads back the same.
//
// Input layout: 2 bytes where the file is cut for the reading in two pieces;
//               the rest is the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_error.h"
#include "arena/csv_file_reader.h"
#include "arena/game_result.h"
#include "arena/results_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using glimmo::arena::GameResult;
using glimmo::arena::ResultsLayout;
using glimmo::fuzz::printable;

using Records = std::vector<std::vector<std::string>>;

struct ModelFile {
    Records records;           // the complete ones
    std::size_t complete = 0;  // bytes up to the end of the last of them
};

ModelFile model(const std::string& text) {
    ModelFile file;
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool unquotedCarriageReturn = false;  // the field's last byte is a CR read outside quotes
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
            unquotedCarriageReturn = false;
            continue;
        }
        if (c == '\n') {
            if (unquotedCarriageReturn) {
                fields.back().pop_back();
            }
            file.records.push_back(fields);
            file.complete = i + 1;
            fields.assign(1, std::string());
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
        unquotedCarriageReturn = c == '\r';
    }
    return file;
}

std::string shown(const std::vector<std::string>& fields) {
    std::string text = "[";
    for (const std::string& field : fields) {
        text += "\"" + printable(field) + "\" ";
    }
    return text + "]";
}

bool same(const GameResult& a, const GameResult& b) {
    return a.player == b.player && a.game == b.game && a.kind == b.kind && a.message == b.message &&
           a.moves == b.moves && a.points == b.points && a.maxRunMs == b.maxRunMs &&
           a.wallMs == b.wallMs && a.judgeExit == b.judgeExit;
}

// The results of the model's records; nothing when the file is refused.
std::optional<std::vector<GameResult>> modelResults(const Records& records) {
    std::vector<GameResult> results;
    ResultsLayout layout = ResultsLayout::WithKind;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == 0) {
            const auto header = glimmo::arena::layoutOfHeader(records[0]);
            if (!header) {
                return std::nullopt;
            }
            layout = *header;
            continue;
        }
        const auto result = glimmo::arena::resultFromRecord(records[i], layout);
        if (!result) {
            return std::nullopt;
        }
        results.push_back(*result);
    }
    return results;
}

// A file in memory, named by a path as the arena's readers take it.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("results.csv", MFD_CLOEXEC)) {
        GLIMMO_FUZZ_CHECK(fd_ >= 0, "memfd_create failed");
    }
    ~MemoryFile() { close(fd_); }

    void hold(const std::string& bytes) {
        GLIMMO_FUZZ_CHECK(ftruncate(fd_, 0) == 0, "ftruncate failed");
        GLIMMO_FUZZ_CHECK(
            pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
            "pwrite failed");
        GLIMMO_FUZZ_CHECK(lseek(fd_, 0, SEEK_SET) == 0, "lseek failed");
    }
    int fd() const { return fd_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

std::optional<std::vector<GameResult>> readWhole(const std::string& path) {
    std::vector<GameResult> results;
    try {
        glimmo::arena::readResults(path, [&](const GameResult& r) { results.push_back(r); });
    } catch (const glimmo::arena::ArenaError&) {
        return std::nullopt;
    }
    return results;
}

void checkSameResults(const std::optional<std::vector<GameResult>>& got,
                      const std::optional<std::vector<GameResult>>& expected,
                      const std::string& what) {
    GLIMMO_FUZZ_CHECK(
        got.has_value() == expected.has_value(),
        what + (got ? " read a file the grammar refuses" : " refused a file of results"));
    if (!got) {
        return;
    }
    GLIMMO_FUZZ_CHECK(got->size() == expected->size(), what + ": another number of results");
    for (std::size_t i = 0; i < got->size(); ++i) {
        GLIMMO_FUZZ_CHECK(same((*got)[i], (*expected)[i]),
                          what + ": result " + std::to_string(i) + " differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    if (size < 2) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t cut = (data[0] | (std::size_t{data[1]} << 8)) % (text.size() + 1);
    const ModelFile expected = model(text);

    // The records, a block at a time.
    file.hold(text);
    glimmo::arena::CsvFileReader reader(file.fd(), "results.csv");
    std::vector<std::string> fields;
    std::size_t count = 0;
    while (reader.next(fields)) {
        GLIMMO_FUZZ_CHECK(count < expected.records.size(), "a record the grammar does not have");
        GLIMMO_FUZZ_CHECK(fields == expected.records[count],
                          "record " + std::to_string(count) + " read as " + shown(fields) +
                              ", the grammar gives " + shown(expected.records[count]));
        ++count;
    }
    GLIMMO_FUZZ_CHECK(count == expected.records.size(), "a record of the grammar left out");
    GLIMMO_FUZZ_CHECK(reader.completeLength() == expected.complete,
                      "the complete records end elsewhere");
    GLIMMO_FUZZ_CHECK(reader.tornTail() == (expected.complete < text.size()),
                      "a torn tail not told");

    // The results, as a report reads them.
    const auto whole = readWhole(file.path());
    const auto results = modelResults(expected.records);
    checkSameResults(whole, results, "the report");

    // The same file read in two pieces, as it grows.
    std::optional<std::vector<GameResult>> pieces(std::in_place);
    glimmo::arena::ResultsCursor cursor;
    try {
        const auto keep = [&](const GameResult& r) { pieces->push_back(r); };
        file.hold(text.substr(0, cut));
        glimmo::arena::readNewResults(file.path(), cursor, keep);
        file.hold(text);
        glimmo::arena::readNewResults(file.path(), cursor, keep);
    } catch (const glimmo::arena::ArenaError&) {
        pieces.reset();
    }
    checkSameResults(pieces, results, "the reading in two pieces");

    // Each result written again reads back the same.
    if (results && !results->empty()) {
        const ResultsLayout layout = *glimmo::arena::layoutOfHeader(expected.records[0]);
        for (const GameResult& result : *results) {
            const std::string line = glimmo::arena::formatResultLine(result, layout);
            const auto again = glimmo::arena::parseCsv(line);
            GLIMMO_FUZZ_CHECK(again.records.size() == 1 && again.completeLength == line.size(),
                              "a written result is not one record: " + printable(line));
            const auto back = glimmo::arena::resultFromRecord(again.records[0], layout);
            GLIMMO_FUZZ_CHECK(back && same(*back, result),
                              "a written result reads back otherwise: " + printable(line));
        }
    }
    return 0;
}
