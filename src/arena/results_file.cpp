/*
 * Reads and appends the game results of an arena's csv file. The readers and the ResultsFile
 * constructor go through visitResults, which checks the header, settles the layout from it and
 * hands over one result at a time. The layout found that way also governs what append writes, and
 * a cursor carries it from one partial reading to the next. Failures leave as ArenaError, with the
 * descriptor closed first where a function opened it.
 */
#include "arena/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "arena/arena_error.h"
#include "arena/csv_file_reader.h"
#include "process/all_bytes.h"

namespace glimmo::arena {

namespace {

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

void writeAll(int fd, const std::string& bytes, const std::string& path) {
    if (!process::writeAll(fd, bytes)) {
        throw ArenaError(systemError("cannot write", path));
    }
}

// Hands each result of the records after the header to `visit`; the records
// come from `records`, a file named `path` in messages, `linesBefore` of whose
// lines were read before. The header, when read, sets `layout`, by which the
// lines after it are read. Returns the lines read.
std::size_t visitResults(CsvFileReader& records, const std::string& path, ResultsLayout& layout,
                         const ResultVisitor& visit, std::size_t linesBefore = 0) {
    std::vector<std::string> fields;
    GameResult result;
    std::size_t line = linesBefore + 1;
    for (; records.next(fields); ++line) {
        if (line == 1) {
            const auto headerLayout = layoutOfHeader(fields);
            if (!headerLayout) {
                throw ArenaError(path + " is not a results file of an arena (bad header)");
            }
            layout = *headerLayout;
            continue;
        }
        if (!readResultRecord(fields, layout, result)) {
            throw ArenaError(path + ": line " + std::to_string(line) + " is not a game result");
        }
        visit(result);
    }
    // At the end `line` is one past the last record read: a header and 3 results leave it at 5,
    // which returns 4; a next call with linesBefore 4 and 2 new results ends at 7 and returns 2.
    return line - 1 - linesBefore;
}

}  // namespace

void readResults(const std::string& path, const ResultVisitor& visit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ArenaError("cannot read " + path);
    }
    try {
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        CsvFileReader records(fd, path);
        ResultsLayout layout = ResultsLayout::WithKind;
        visitResults(records, path, layout, visit);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

void readNewResults(const std::string& path, ResultsCursor& cursor, const ResultVisitor& visit) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ArenaError("cannot read " + path);
    }
    try {
        if (lseek(fd, static_cast<off_t>(cursor.offset), SEEK_SET) < 0) {
            throw ArenaError(systemError("cannot read", path));
        }
        CsvFileReader records(fd, path);
        // The cursor moves only once every new record has been visited, so an exception leaves its
        // offset and line count as they were. The reader began at the old offset, hence its length
        // is added, not assigned.
        cursor.lines += visitResults(records, path, cursor.layout, visit, cursor.lines);
        cursor.offset += records.completeLength();
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

std::vector<GameResult> readResults(const std::string& path) {
    std::vector<GameResult> results;
    readResults(path, [&results](const GameResult& result) { results.push_back(result); });
    return results;
}

ResultsFile::ResultsFile(const std::string& path, const ResultVisitor& visitExisting)
    : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw ArenaError(systemError("cannot open", path));
    }
    try {
        CsvFileReader records(fd_, path);
        // Comes before any write, so a file with a foreign header is refused unchanged.
        visitResults(records, path, layout_, visitExisting);
        // Without the cut, the next append would join its line to the torn half.
        if (records.tornTail()) {  // a line torn by a crash
            if (ftruncate(fd_, static_cast<off_t>(records.completeLength())) != 0) {
                throw ArenaError(systemError("cannot cut the torn last line of", path));
            }
        }
        // True for a new file and for one whose header itself was torn and has just been cut away.
        if (records.completeLength() == 0) {
            layout_ = ResultsLayout::WithKind;
            writeAll(fd_, resultsHeader(layout_), path);
        }
        if (fsync(fd_) != 0) {
            throw ArenaError(systemError("cannot sync", path));
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        close(fd_);
        throw;
    }
}

ResultsFile::~ResultsFile() { close(fd_); }

void ResultsFile::append(const GameResult& result) {
    const std::string line = formatResultLine(result, layout_);
    // Remembered so that a partly written line can be cut off again.
    const off_t before = lseek(fd_, 0, SEEK_END);
    const ssize_t wrote = write(fd_, line.data(), line.size());
    if (wrote != static_cast<ssize_t>(line.size())) {
        // Built before the cut below, which could change errno.
        const std::string message = systemError("cannot append a result to", path_);
        if (wrote > 0 && before >= 0) {  // never leave half a line behind
            (void)!ftruncate(fd_, before);
        }
        throw ArenaError(message);
    }
    if (fsync(fd_) != 0) {
        throw ArenaError(systemError("cannot sync", path_));
    }
}

}  // namespace glimmo::arena
