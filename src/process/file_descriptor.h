#pragma once

// A descriptor that closes itself.

namespace glimmo::process {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Gives the descriptor up, unclosed.
    int release();
    // Closes it now.
    void reset() { *this = FileDescriptor(); }

private:
    int descriptor_ = -1;
};

// Both ends of a new pipe, close-on-exec; both invalid, with errno set, when
// none can be made.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};
Pipe makePipe();

}  // namespace glimmo::process
