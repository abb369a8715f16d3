/*
 * Turns game counts into a one-line progress text and writes it to a stream, redrawn in place on a
 * terminal and printed as spaced-out whole lines elsewhere. update decides when to write and
 * finish ends the redrawn line, so it belongs after the last update.
 */
#include "arena/progress_line.h"

#include <cstdio>

namespace glimmo::arena {

namespace {

constexpr double kQuietSeconds = 5;

std::string duration(double seconds) {
    // Adding a half before the cut rounds to the nearest second: 51.6 gives 0:52, and 3725 gives
    // 1:02:05.
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string progressText(const ProgressCounts& counts, double elapsedSeconds) {
    char rate[32] = "-";
    std::string left = "-";
    // The rate counts only this start's games, as the elapsed time does; with none finished, the
    // time left would divide by zero.
    if (elapsedSeconds > 0 && counts.doneHere > 0) {
        const double perSecond = static_cast<double>(counts.doneHere) / elapsedSeconds;
        std::snprintf(rate, sizeof rate, "%.1f", perSecond);
        left = duration(static_cast<double>(counts.total - counts.done) / perSecond);
    }
    return std::to_string(counts.done) + "/" + std::to_string(counts.total) + " done, " +
           std::to_string(counts.running) + " running, " + rate + " games/s, " + left + " left, " +
           std::to_string(counts.errors) + " errors";
}

ProgressLine::ProgressLine(std::ostream& out, bool terminal, bool quiet)
    : out_(out), terminal_(terminal), quiet_(quiet) {}

void ProgressLine::update(const ProgressCounts& counts, double elapsedSeconds) {
    if (quiet_) {
        return;
    }
    const bool last = counts.done == counts.total;
    if (terminal_) {
        out_ << "\rarena: " << progressText(counts, elapsedSeconds) << "\x1b[K" << std::flush;
        shown_ = true;
    } else if (elapsedSeconds - lastShown_ >= kQuietSeconds || last) {
        out_ << "arena: " << progressText(counts, elapsedSeconds) << std::endl;
        lastShown_ = elapsedSeconds;
    }
}

void ProgressLine::finish() {
    if (terminal_ && shown_) {
        out_ << '\n' << std::flush;
        shown_ = false;
    }
}

}  // namespace glimmo::arena
