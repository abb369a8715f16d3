#pragma once

// Signals blocked in the calling thread (and the threads it starts) for as long
// as the object lives, to be waited for rather than acted on; the mask before
// is restored at its end.

#include <signal.h>
#include <time.h>

#include <initializer_list>

namespace glimmo::process {

class BlockedSignals {
public:
    explicit BlockedSignals(std::initializer_list<int> signals);
    ~BlockedSignals();
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

    const sigset_t& set() const { return set_; }
    // The mask before, to be restored in a child before exec.
    const sigset_t& before() const { return before_; }

    // The next of them, waited for up to `timeout` (nullptr: for as long as it
    // takes); 0 when none came in time.
    int next(const timespec* timeout) const;

private:
    sigset_t set_{};
    sigset_t before_{};
};

}  // namespace glimmo::process
