#include "files/game_record.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "driver/runtime_exception.h"
#include "files/file_names.h"
#include "files/own_file.h"
#include "files/record_lines.h"
#include "texts/judge_texts.h"

namespace glimmo {

namespace {

constexpr std::size_t kBufferSize = 8192;  // what a standard file stream buffers
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Errors while writing are not reported: what was written stays.
// Async-signal-safe.
void writeAll(int file, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(file, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// What the signal handler needs of the open record. The buffer's first
// `*committed` bytes are whole lines; a write appends beyond them and then
// moves the count on, so the handler never sees half a line. Emptying the
// buffer happens with the ending signals blocked.
struct OpenRecord {
    int descriptor = -1;
    const char* buffer = nullptr;
    volatile std::sig_atomic_t* committed = nullptr;
};

OpenRecord openRecord;
struct sigaction savedActions[kEndingSignalCount];
bool handlersInstalled = false;

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

// Writes out the buffered lines, then lets the signal end the judge as it
// would have without this handler.
extern "C" void writeRecordAndEnd(int signal) {
    if (openRecord.descriptor >= 0) {
        writeAll(openRecord.descriptor, openRecord.buffer,
                 static_cast<std::size_t>(*openRecord.committed));
        *openRecord.committed = 0;
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal);  // not reached: the signal ends the process once unblocked
}

// Installs the handler for every ending signal that is at its default action
// now; one the judge was started to ignore stays ignored.
void installHandlers() {
    struct sigaction handler {};
    handler.sa_handler = writeRecordAndEnd;
    handler.sa_mask = endingSignalSet();
    handler.sa_flags = SA_RESTART;
    for (int i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &savedActions[i]);
        if ((savedActions[i].sa_flags & SA_SIGINFO) == 0 && savedActions[i].sa_handler == SIG_DFL) {
            sigaction(kEndingSignals[i], &handler, nullptr);
        }
    }
    handlersInstalled = true;
}

void restoreHandlers() {
    for (int i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], &savedActions[i], nullptr);
    }
    handlersInstalled = false;
}

class EndingSignalsBlocked {
public:
    EndingSignalsBlocked() {
        const sigset_t set = endingSignalSet();
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t saved_{};
};

}  // namespace

GameRecord::GameRecord()
    : descriptor_(openOwnFileForWriting(kRecordName)),
      buffer_(std::make_unique<char[]>(kBufferSize)) {
    // Cut only once it is known to be a regular file: a link or pipe left at
    // the name is never followed, and counts as a record that cannot be opened.
    if (descriptor_ >= 0 && ::ftruncate(descriptor_, 0) != 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ < 0) {
        throw RuntimeException(std::string(texts::kCannotWriteRecord));
    }
    if (!handlersInstalled) {
        const EndingSignalsBlocked blocked;
        openRecord.descriptor = descriptor_;
        openRecord.buffer = buffer_.get();
        openRecord.committed = &committed_;
        installHandlers();
    }
}

GameRecord::~GameRecord() {
    flush();
    if (openRecord.descriptor == descriptor_) {
        const EndingSignalsBlocked blocked;
        restoreHandlers();
        openRecord.descriptor = -1;
        openRecord.buffer = nullptr;
        openRecord.committed = nullptr;
    }
    ::close(descriptor_);
}

void GameRecord::flush() {
    const EndingSignalsBlocked blocked;
    writeAll(descriptor_, buffer_.get(), static_cast<std::size_t>(committed_));
    committed_ = 0;
}

void GameRecord::writeLines(std::string_view lines) {
    if (static_cast<std::size_t>(committed_) + lines.size() > kBufferSize) {
        flush();
    }
    if (lines.size() > kBufferSize) {
        const EndingSignalsBlocked blocked;
        writeAll(descriptor_, lines.data(), lines.size());
        return;
    }
    const auto committed = static_cast<std::size_t>(committed_);
    std::memcpy(buffer_.get() + committed, lines.data(), lines.size());
    committed_ = static_cast<std::sig_atomic_t>(committed + lines.size());
}

void GameRecord::writeTurnHeader(std::int32_t remainingMoves, const Board& board) {
    std::string lines = headerLine(remainingMoves);
    lines += boardText(board);
    writeLines(lines);
}

void GameRecord::writeRunTime(std::int64_t milliseconds) { writeLines(runTimeLine(milliseconds)); }

void GameRecord::writeMove(const Move& move) { writeLines(moveLine(move)); }

void GameRecord::writePoints(std::int32_t movePoints, std::int32_t pointsTotal) {
    writeLines(pointsLine(movePoints, pointsTotal));
}

}  // namespace glimmo
