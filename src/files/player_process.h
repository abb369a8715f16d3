#pragma once

// Starting the player's command line through the shell and waiting for it,
// with a bound on the wait and nothing of the player left running afterwards.

#include <cstdint>
#include <string>

namespace glimmo {

inline constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// The monotonic clock (CLOCK_MONOTONIC) as one signed 64-bit count:
// seconds * 1,000,000,000 + nanoseconds.
std::int64_t monotonicNanoseconds();

// Monotonic clock readings taken just before the shell was started and just
// after it ended (or after the wait for it gave up), and the signal that was
// sent to end the judge meanwhile, if one was (0 otherwise).
struct PlayerRunTimes {
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
    int endingSignal = 0;
};

// Runs `command`, unchanged, as `/bin/sh -c command` in a process group of its
// own, with the judge's working directory, environment and standard streams
// (no other descriptor is passed on; signals start at their default actions,
// none blocked). Waits until the shell ends, or until `stopAfterNs` nanoseconds
// have passed since the start, whichever comes first. Then every process still
// in the group is killed and every one of them that is or became the judge's
// child is reaped. Where the system lets the judge adopt the player's orphans,
// a process that left the group is killed and reaped as well once it has been
// handed to the judge: the judge is meant to have no children of its own
// besides its player's.
//
// While the judge is the foreground job of its terminal, the player's group is
// the foreground job during the run, so that it can read the terminal and gets
// what is typed there; the terminal is the judge's again when this returns.
//
// While it waits, Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT) sent to the judge do not
// end it but are passed on to the player's group. SIGTERM or SIGHUP sent to
// the judge (unless it ignores or blocks them) end the wait: the player's group
// is killed and reaped like that of an overrun, and the signal is returned for
// the caller to act on. The judge's signal mask and signal actions are as
// before when this returns.
//
// The shell's exit status is not looked at; a shell that cannot be started
// counts as one that ended at once.
PlayerRunTimes runInOwnProcessGroup(const std::string& command, std::int64_t stopAfterNs);

}  // namespace glimmo
