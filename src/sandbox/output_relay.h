#pragma once

// Reading several pipes at once until every writer has closed them: each is
// passed on to a descriptor of this process, in order and without loss, kept,
// up to a bound, or handed piece by piece to a consumer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

struct RelayedPipe {
    int from = -1;
    int to = -1;  // where it is passed on; -1 to keep it in `kept`
    std::uint64_t maxKept = 0;
    std::string kept;
    bool overflowed = false;  // more came than may be kept; the rest was dropped
    // When set, it takes the bytes instead, as they come; once it refuses
    // them (it wants no more), `owner`, the pipe's descriptor, is closed, so
    // that its writer fails instead of waiting for a reader.
    std::function<bool(std::string_view)> consume;
    process::FileDescriptor* owner = nullptr;
};

// A pipe read from `from`, passed on to `to`, or kept up to `maxKept` bytes
// when `to` is -1.
RelayedPipe relayedPipe(int from, int to, std::uint64_t maxKept);

// A pipe read from `from` and handed to `consume`.
RelayedPipe consumedPipe(process::FileDescriptor& from,
                         std::function<bool(std::string_view)> consume);

// Returns once all of `pipes` have reached their end; closes none of them.
// What cannot be passed on (the reader went away) is dropped.
void relayUntilClosed(std::vector<RelayedPipe*> pipes);

}  // namespace glimmo::sandbox
