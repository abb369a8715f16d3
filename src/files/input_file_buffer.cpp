/*
 * Feeds a stream from a descriptor through one block, allocated on first use and kept for later
 * files. Opening leaves the get area empty, so the first read reaches underflow, which refills the
 * block.
 */
#include "files/input_file_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ios>

namespace glimmo {

InputFileBuffer::~InputFileBuffer() { close(); }

bool InputFileBuffer::open(const std::string& fileName) {
    close();
    // O_LARGEFILE lets a 32-bit build open and read files beyond 2 GiB.
    return adopt(::open(fileName.c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC));
}

bool InputFileBuffer::adopt(int descriptor) {
    // Runs even for a negative descriptor, so a failed open leaves nothing of the earlier file
    // readable.
    close();
    if (descriptor < 0) {
        return false;
    }
    descriptor_ = descriptor;
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(kBufferSize);
    }
    setg(buffer_.get(), buffer_.get(), buffer_.get());
    return true;
}

void InputFileBuffer::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    // Without this, bytes already buffered could still be read after closing.
    setg(nullptr, nullptr, nullptr);
}

InputFileBuffer::int_type InputFileBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (descriptor_ < 0) {
        return traits_type::eof();
    }
    ssize_t count = 0;
    do {
        count = ::read(descriptor_, buffer_.get(), kBufferSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        throw std::ios_base::failure("error reading the file");
    }
    if (count == 0) {
        return traits_type::eof();
    }
    // A short read is fine: 10 bytes make a get area of 10, hiding older bytes beyond.
    setg(buffer_.get(), buffer_.get(), buffer_.get() + count);
    // The conversion keeps a 0xFF byte (255) distinct from eof.
    return traits_type::to_int_type(*gptr());
}

}  // namespace glimmo
