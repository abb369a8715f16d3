/*
 * Prepares a forked process for exec: resetSignals undoes what it inherited of signal settings,
 * and placeDescriptors parks the sources, copies them to their numbers and closes the rest. A
 * fixed array holds the parked numbers, so nothing is allocated.
 */
#include "process/child_steps.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace glimmo::process {

namespace {

bool isPlacedAt(std::span<const PlacedDescriptor> placed, int number) {
    return std::any_of(placed.begin(), placed.end(),
                       [number](const PlacedDescriptor& one) { return one.number == number; });
}

}  // namespace

bool resetSignals() {
    struct sigaction byDefault {};
    // Ignored signals stay ignored across exec, and the blocked mask is kept as well, so both are
    // reset.
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        sigaction(number, &byDefault, nullptr);  // fails for SIGKILL, SIGSTOP: never changed
    }
    sigset_t none;
    sigemptyset(&none);
    return sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

int placeDescriptors(std::span<const PlacedDescriptor> placed, int parkAbove, int keep) {
    const int kept = keep >= 0 ? fcntl(keep, F_DUPFD_CLOEXEC, parkAbove) : 0;
    if (kept < 0 || placed.size() > kMostPlaced) {
        return -1;
    }
    int parked[kMostPlaced];
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Takes the lowest free number from parkAbove up. To swap 5 and 6, both are first copied
        // to 7 or above, so neither dup2 below loses a source.
        parked[i] = fcntl(placed[i].descriptor, F_DUPFD_CLOEXEC, parkAbove);
        if (parked[i] < 0) {
            return -1;
        }
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // dup2 leaves close-on-exec off, so the placed descriptor survives exec.
        if (dup2(parked[i], placed[i].number) < 0) {
            return -1;
        }
    }
    // `kept` lies higher when parkAbove was already in use. Whatever is there can be replaced now,
    // as all placing is done.
    if (keep >= 0 && kept != parkAbove && dup3(kept, parkAbove, O_CLOEXEC) < 0) {
        return -1;
    }
    for (int number = STDERR_FILENO + 1; number < parkAbove; ++number) {
        if (!isPlacedAt(placed, number)) {
            close(number);
        }
    }
    // The parked copies are closed here too.
    closefrom(keep >= 0 ? parkAbove + 1 : parkAbove);
    return keep >= 0 ? parkAbove : 0;
}

}  // namespace glimmo::process
