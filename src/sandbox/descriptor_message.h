#pragma once

// One message on a Unix socket that carries open descriptors beside its bytes
// (SCM_RIGHTS): how the per-game sandbox's server is handed a turn's streams,
// and how it hands them on to the command's runner.

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

struct ReceivedMessage {
    ssize_t count = -1;      // the bytes received: 0 at the end, below 0 at an error
    bool truncated = false;  // more descriptors came than fit (the kernel closed those)
    std::vector<process::FileDescriptor> descriptors;  // close-on-exec
};

// Receives at most `length` bytes into `bytes` and at most `maxDescriptors`
// descriptors, retried across interruptions.
ReceivedMessage receiveWithDescriptors(int from, void* bytes, std::size_t length,
                                       std::size_t maxDescriptors);

// Sends `length` bytes with `count` descriptors, retried across interruptions
// and without SIGPIPE; returns the bytes sent, below 0 at an error.
ssize_t sendWithDescriptors(int to, const void* bytes, std::size_t length, const int* descriptors,
                            std::size_t count);

}  // namespace glimmo::sandbox
