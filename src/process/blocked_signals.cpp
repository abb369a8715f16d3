/*
 * Blocks a set of signals so that they stay pending until next() takes them one at a time, and
 * puts the old mask back at the end.
 */
#include "process/blocked_signals.h"

#include <cerrno>

namespace glimmo::process {

BlockedSignals::BlockedSignals(std::initializer_list<int> signals) {
    sigemptyset(&set_);
    for (const int signal : signals) {
        sigaddset(&set_, signal);
    }
    pthread_sigmask(SIG_BLOCK, &set_, &before_);
}

BlockedSignals::~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int BlockedSignals::next(const timespec* timeout) const {
    for (;;) {
        const int signal =
            timeout ? sigtimedwait(&set_, nullptr, timeout) : sigwaitinfo(&set_, nullptr);
        // EINTR means a handler ran for some other signal, so the wait goes on.
        if (signal > 0 || errno != EINTR) {
            return signal > 0 ? signal : 0;
        }
    }
}

}  // namespace glimmo::process
