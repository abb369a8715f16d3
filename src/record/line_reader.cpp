/*
 * Cuts a stream into numbered lines: fill() loads large blocks, and next() copies from them into
 * line_ until a line feed, a full line_ or the end of the data, so a line that spans two blocks
 * still comes out whole.
 */
#include "record/line_reader.h"

#include <algorithm>
#include <cstring>

namespace glimmo::record {

LineReader::LineReader(std::istream& in) : source_(in.rdbuf()) {}

bool LineReader::fill() {
    // A stream without a buffer reads as an empty record.
    if (source_ == nullptr) {
        return false;
    }
    const std::streamsize count =
        source_->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (count <= 0) {
        return false;
    }
    position_ = buffer_.data();
    end_ = buffer_.data() + count;
    return true;
}

bool LineReader::next(RecordLine& line) {
    std::size_t length = 0;
    bool any = false;
    bool ended = false;
    while (length < line_.size()) {
        if (position_ == end_ && !fill()) {
            break;
        }
        any = true;
        const auto available = static_cast<std::size_t>(end_ - position_);
        const std::size_t scanned = std::min(available, line_.size() - length);
        const void* lineFeed = std::memchr(position_, '\n', scanned);
        const std::size_t taken =
            lineFeed == nullptr ? scanned : static_cast<const char*>(lineFeed) - position_ + 1;
        std::memcpy(line_.data() + length, position_, taken);
        length += taken;
        position_ += taken;
        if (lineFeed != nullptr) {
            ended = true;
            break;
        }
    }
    if (!any) {
        return false;
    }
    line.bytes = std::string_view(line_.data(), length);
    line.number = ++lastNumber_;
    // A line of 128 bytes that ends in LF is whole; 128 bytes without one are cut, and the next
    // call goes on from there under the next number.
    line.cut = !ended && length == line_.size();
    return true;
}

}  // namespace glimmo::record
