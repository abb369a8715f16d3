#pragma once

// A read-only stream buffer over a file of any size. The judge reads its input
// files through it rather than through std::ifstream because the 32-bit
// standard library refuses to open files of 2 GiB or more; this buffer opens
// them on every build alike. A read error is thrown as std::ios_base::failure,
// as the standard file buffer does, so stream operations turn it into badbit.

#include <memory>
#include <streambuf>
#include <string>

namespace glimmo {

class InputFileBuffer : public std::streambuf {
public:
    InputFileBuffer() = default;
    InputFileBuffer(const InputFileBuffer&) = delete;
    InputFileBuffer& operator=(const InputFileBuffer&) = delete;
    ~InputFileBuffer() override;

    // Opens the named file for reading; false if it cannot be opened.
    bool open(const std::string& fileName);
    // Takes over an open descriptor for reading; false (nothing taken) for -1.
    bool adopt(int descriptor);
    bool isOpen() const { return descriptor_ >= 0; }
    void close();

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    int descriptor_ = -1;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace glimmo
