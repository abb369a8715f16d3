#include "arena/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "arena/arena_error.h"

namespace glimmo::arena {

namespace {

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string readWhole(int fd, const std::string& path) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ArenaError(systemError("cannot read", path));
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

void writeAll(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            throw ArenaError(systemError("cannot write", path));
        }
        done += static_cast<std::size_t>(wrote);
    }
}

// The results of the complete records after the header. `path` names the file
// in messages.
std::vector<GameResult> resultsOf(const CsvRecords& parsed, const std::string& path) {
    std::vector<GameResult> results;
    for (std::size_t i = 0; i < parsed.records.size(); ++i) {
        if (i == 0) {
            const std::vector<std::string> header = {"player",     "game",    "end",
                                                     "message",    "moves",   "points",
                                                     "max_run_ms", "wall_ms", "judge_exit"};
            if (parsed.records[0] != header) {
                throw ArenaError(path + " is not a results file of an arena (bad header)");
            }
            continue;
        }
        auto result = resultFromRecord(parsed.records[i]);
        if (!result) {
            throw ArenaError(path + ": line " + std::to_string(i + 1) + " is not a game result");
        }
        results.push_back(std::move(*result));
    }
    return results;
}

}  // namespace

std::vector<GameResult> readResults(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ArenaError("cannot read " + path);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return resultsOf(parseCsv(text), path);
}

ResultsFile::ResultsFile(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw ArenaError(systemError("cannot open", path));
    }
    try {
        const std::string text = readWhole(fd_, path);
        const CsvRecords parsed = parseCsv(text);
        if (parsed.completeLength < text.size()) {  // a line torn by a crash
            if (ftruncate(fd_, static_cast<off_t>(parsed.completeLength)) != 0) {
                throw ArenaError(systemError("cannot cut the torn last line of", path));
            }
        }
        if (parsed.records.empty()) {
            if (parsed.completeLength == 0 && ftruncate(fd_, 0) != 0) {
                throw ArenaError(systemError("cannot write", path));
            }
            writeAll(fd_, kResultsHeader, path);
        } else {
            existing_ = resultsOf(parsed, path);
        }
        if (fsync(fd_) != 0) {
            throw ArenaError(systemError("cannot sync", path));
        }
    } catch (...) {
        close(fd_);
        throw;
    }
}

ResultsFile::~ResultsFile() { close(fd_); }

void ResultsFile::append(const GameResult& result) {
    const std::string line = formatResultLine(result);
    const off_t before = lseek(fd_, 0, SEEK_END);
    const ssize_t wrote = write(fd_, line.data(), line.size());
    if (wrote != static_cast<ssize_t>(line.size())) {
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
