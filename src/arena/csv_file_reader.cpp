/*
 * Turns a descriptor's bytes into CSV records, one per call of next. It parses from start_; when
 * the buffer holds no complete record there, refill slides the unread tail to the front and reads
 * more behind it, and that record is parsed again from its first byte.
 */
#include "arena/csv_file_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "arena/arena_error.h"
#include "arena/game_result.h"

namespace glimmo::arena {

namespace {

// A build may read in smaller blocks: the fuzzer's, so that its short files
// cross from one block into the next, and records outgrow a block.
#ifdef GLIMMO_CSV_READ_BLOCK
constexpr std::size_t kBlock = GLIMMO_CSV_READ_BLOCK;
#else
constexpr std::size_t kBlock = 1 << 20;
#endif

}  // namespace

CsvFileReader::CsvFileReader(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBlock)),
      capacity_(kBlock) {}

bool CsvFileReader::next(std::vector<std::string>& fields) {
    for (;;) {
        // Taken afresh on each pass, since refill may have moved the bytes or replaced the buffer.
        const char* begin = buffer_.get() + start_;
        const char* record = parseCsvRecord(begin, buffer_.get() + filled_, fields);
        if (record) {
            start_ += static_cast<std::size_t>(record - begin);
            return true;
        }
        if (atEnd_ || !refill()) {
            return false;
        }
    }
}

bool CsvFileReader::refill() {
    std::memmove(buffer_.get(), buffer_.get() + start_, filled_ - start_);
    // What start_ loses consumed_ gains, so completeLength is unchanged by a refill: 0 + 900
    // becomes 900 + 0.
    consumed_ += start_;
    filled_ -= start_;
    start_ = 0;
    // Without room, read would be asked for 0 bytes and its 0 taken for the end of the file.
    if (filled_ == capacity_) {  // a record longer than the buffer
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(larger.get(), buffer_.get(), filled_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    for (;;) {
        const ssize_t got = read(fd_, buffer_.get() + filled_, capacity_ - filled_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ArenaError("cannot read " + path_ + ": " + std::strerror(errno));
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        filled_ += static_cast<std::size_t>(got);
        return true;
    }
}

}  // namespace glimmo::arena
