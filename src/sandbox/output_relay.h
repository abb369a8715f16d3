#pragma once

// Reading several pipes at once until every writer has closed them: each is
// either passed on to a descriptor of this process, in order and without
// loss, or kept, up to a bound.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmo::sandbox {

struct RelayedPipe {
    int from = -1;
    int to = -1;  // where it is passed on; -1 to keep it in `kept`
    std::uint64_t maxKept = 0;
    std::string kept;
    bool overflowed = false;  // more came than may be kept; the rest was dropped
};

// A pipe read from `from`, passed on to `to`, or kept up to `maxKept` bytes
// when `to` is -1.
RelayedPipe relayedPipe(int from, int to, std::uint64_t maxKept);

// Returns once all of `pipes` have reached their end; closes none of them.
// What cannot be passed on (the reader went away) is dropped.
void relayUntilClosed(std::vector<RelayedPipe*> pipes);

}  // namespace glimmo::sandbox
