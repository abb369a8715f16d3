#pragma once

// The records of a CSV file read through a descriptor a block at a time, so
// that a file of any length takes the memory of a block (or of its longest
// record) however many records it holds.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace glimmo::arena {

class CsvFileReader {
public:
    // Reads `fd` from where it stands; `path` names the file in messages.
    CsvFileReader(int fd, std::string path);

    // The next complete record into `fields`; false at the end of the file,
    // where a record without its line feed (torn) is left out. Throws ArenaError
    // when the file cannot be read.
    bool next(std::vector<std::string>& fields);

    // The offset just past the last record that `next` gave.
    std::size_t completeLength() const { return consumed_ + start_; }
    // Whether bytes follow that record (known once `next` returned false).
    bool tornTail() const { return filled_ > start_; }

private:
    // Keeps the unread bytes and appends what the file has next; false at its end.
    bool refill();

    int fd_;
    std::string path_;
    // Not cleared when made: a small file touches only the pages it fills.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;     // the next record's offset in the buffer
    std::size_t filled_ = 0;    // bytes of the buffer that hold the file
    std::size_t consumed_ = 0;  // bytes of the file before the buffer
    bool atEnd_ = false;
};

}  // namespace glimmo::arena
