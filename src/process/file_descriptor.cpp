/*
 * Gives each descriptor one owner, which closes it when destroyed or assigned over; a move goes
 * through release(), leaving the source at -1.
 */
#include "process/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace glimmo::process {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Moving an object onto itself would otherwise close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

Pipe makePipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

}  // namespace glimmo::process
