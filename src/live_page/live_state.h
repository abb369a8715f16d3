#pragma once

// The arena's page and its progress while results come in, for the live
// page's server: results.csv of each directory is looked at again at most
// once a second, and read again, whole, only when it has changed, and no more
// often than keeps that reading to a small share of one core. Safe to call
// from the server's threads at once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "arena/results_file.h"

namespace glimmo::live_page {

// How many of the latest errors the progress shows.
inline constexpr std::size_t kShownErrors = 10;

// How often results.csv is looked at, and how many times the cost of the last
// reading must pass before the next: reading a million results takes about a
// second, and a second in fifty is 2% of a core.
struct LookPace {
    std::chrono::milliseconds interval{1000};
    int costShare = 50;
};

class LiveState {
public:
    // When the arena counts as ended: when its runner says so (arenaEnded),
    // or, for directories that an arena elsewhere writes into, once every game
    // of their shards has a result or the sequential test is settled.
    enum class End { WhenTold, WhenAllPlayed };

    LiveState(std::vector<std::string> directories, End end, LookPace pace = {});

    // The page as it is now, with html[data-live] while the arena runs.
    std::string page();

    // The progress as JSON: "version" of the figures, "live", "progress"
    // (results, planned, errors, leftSeconds), the latest "errors" (player,
    // game, message), and, when the figures' version is not `knownVersion`,
    // the page's "summary".
    std::string state(std::optional<std::uint64_t> knownVersion);

    void arenaEnded();

private:
    using Clock = std::chrono::steady_clock;
    struct FileStamp {
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct ShownError {
        std::string player;
        std::string game;
        std::string message;
    };

    bool liveLocked() const;
    void refreshLocked();
    void rebuildLocked(Clock::time_point now);
    void readNewErrorsLocked();
    std::vector<FileStamp> stampsOf() const;
    std::optional<double> secondsLeftLocked() const;

    const std::vector<std::string> directories_;
    const End end_;
    const LookPace pace_;
    mutable std::mutex mutex_;
    bool told_ = false;  // arenaEnded() was called
    bool builtSinceTold_ = false;
    bool built_ = false;
    Clock::time_point nextLook_{};
    std::vector<FileStamp> stamps_;
    std::uint64_t version_ = 0;
    std::string summary_;
    std::size_t results_ = 0;
    std::optional<std::size_t> planned_;
    std::size_t errors_ = 0;
    bool allPlayed_ = false;
    std::optional<std::pair<Clock::time_point, std::size_t>> firstSeen_;
    std::optional<std::pair<Clock::time_point, std::size_t>> lastGain_;
    std::vector<arena::ResultsCursor> cursors_;
    std::deque<ShownError> shownErrors_;
};

}  // namespace glimmo::live_page
