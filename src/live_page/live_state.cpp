/*
 * Serves a web page of arena results and the JSON that keeps it up to date while games are played.
 * Both page and state take the mutex and call refreshLocked, which rereads the result files only
 * when enough time has passed and the files have changed. Figures from the last successful build
 * are kept in members, with a version that grows when the summary changes. Methods ending in
 * Locked expect the caller to hold the mutex.
 */
#include "live_page/live_state.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/arena_report.h"
#include "arena/sequential_pairs.h"
#include "arena_page/arena_page.h"
#include "arena_page/page_summary.h"
#include "record/endings.h"
#include "replay/page_text.h"

namespace glimmo::live_page {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::size_t errorsOf(const std::vector<arena::PlayerStanding>& standings) {
    std::size_t errors = 0;
    for (const auto& standing : standings) {
        // The position in ends is the GameEnd value itself, so the enum's numbering and this array
        // must stay in step.
        for (std::size_t end = 0; end < standing.ends.size(); ++end) {
            if (record::isError(static_cast<record::GameEnd>(end))) {
                errors += standing.ends[end];
            }
        }
    }
    return errors;
}

}  // namespace

// directories has been moved from by the time cursors_ is sized, so the size comes from the
// member; directories_ must therefore be declared before cursors_.
LiveState::LiveState(std::vector<std::string> directories, End end, LookPace pace)
    : directories_(std::move(directories)), end_(end), pace_(pace), cursors_(directories_.size()) {}

std::string LiveState::page() {
    // Loading and ranking for the page use local data only and run before the lock is taken, so
    // they do not hold up calls to state.
    const arena::ArenaResults loaded = arena_page::loadPageResults(directories_);
    const auto standings = arena::rankPlayers(loaded.players, std::nullopt);
    const auto comparisons = arena::comparePlayers(loaded.players);
    bool live = false;
    {
        const std::lock_guard lock(mutex_);
        refreshLocked();
        live = liveLocked();
    }
    arena_page::ArenaPageInput input{loaded, standings, comparisons,
                                     arena_page::arenaTitle(directories_)};
    input.live = live;
    return arena_page::arenaPage(input);
}

std::string LiveState::state(std::optional<std::uint64_t> knownVersion) {
    const std::lock_guard lock(mutex_);
    refreshLocked();
    Json progress = {
        {"results", results_},
        {"planned", planned_ ? Json(*planned_) : Json(nullptr)},
        {"errors", errors_},
    };
    const auto left = secondsLeftLocked();
    progress["leftSeconds"] = left ? Json(*left) : Json(nullptr);
    Json errors = Json::array();
    for (const ShownError& error : shownErrors_) {
        errors.push_back({{"player", replay::validUtf8(error.player)},
                          {"game", replay::validUtf8(error.game)},
                          {"message", replay::validUtf8(error.message)}});
    }
    Json state = {{"version", version_}, {"live", liveLocked()}};
    state["progress"] = std::move(progress);
    state["errors"] = std::move(errors);
    std::string json = replay::scriptSafeJson(state.dump());
    // A caller without a version compares unequal to any number and gets the summary; one that
    // already has the current version is spared it.
    if (built_ && knownVersion != version_) {
        // summary_ is JSON text already, so it is spliced in rather than parsed again: the closing
        // brace comes off, the member is appended and the brace put back.
        json.pop_back();
        json += ",\"summary\":";
        json += summary_;
        json += '}';
    }
    return json;
}

void LiveState::arenaEnded() {
    const std::lock_guard lock(mutex_);
    // Only sets the flag; the next refresh then looks at once, whatever the interval or the stamps
    // say.
    told_ = true;
}

bool LiveState::liveLocked() const {
    // The page stays live until its last figures are built.
    if (end_ == End::WhenTold) {
        return !(told_ && builtSinceTold_);
    }
    return !allPlayed_;
}

void LiveState::refreshLocked() {
    const auto now = Clock::now();
    const bool lastLook = told_ && !builtSinceTold_;
    if (built_ && now < nextLook_ && !lastLook) {
        return;
    }
    // Taken before the files are read: a line written during the rebuild then makes the next
    // stamps differ and is picked up by a later look.
    std::vector<FileStamp> stamps = stampsOf();
    if (built_ && stamps == stamps_ && !lastLook) {
        nextLook_ = now + pace_.interval;
        return;
    }
    const bool told = told_;
    try {
        rebuildLocked(now);
        // Stored only after a successful rebuild, so a failed one is tried again at the next look
        // even if the files stay the same.
        stamps_ = std::move(stamps);
        builtSinceTold_ = builtSinceTold_ || told;
    } catch (const arena::ArenaError&) {
        // A line being written as it was read, or a directory not yet made:
        // the figures stay as they were until the next look.
    } catch (const fs::filesystem_error&) {
    }
    const auto cost = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - now);
    // Spaces the looks by what they cost: with a costShare of 20, a look of 0.5 s puts the next
    // one 10 s off, unless the interval is longer.
    nextLook_ = Clock::now() + std::max<Clock::duration>(pace_.interval, cost * pace_.costShare);
}

void LiveState::rebuildLocked(Clock::time_point now) {
    const arena::ArenaResults loaded = arena::loadArenaResults(directories_);
    const auto standings = arena::rankPlayers(loaded.players, std::nullopt);
    const auto comparisons = arena::comparePlayers(loaded.players);
    Json facts = arena_page::summaryFacts(
        {loaded, standings, comparisons, arena_page::arenaTitle(directories_)});
    const arena_page::PlayedGames played = arena_page::playedGames(loaded);
    std::string summary = arena_page::summaryJson(loaded, facts);
    // Compares the text, so files that changed without changing the summary leave the version
    // alone.
    if (!built_ || summary != summary_) {
        ++version_;
        summary_ = std::move(summary);
    }
    built_ = true;
    results_ = played.played;
    planned_ = played.planned;
    errors_ = errorsOf(standings);
    const auto test = arena::sequentialTestOf(loaded);
    // Ends either with the planned number of results or early, when a sequential test is settled.
    // With neither a plan nor a test it stays false.
    allPlayed_ = (planned_ && results_ >= *planned_) || (test && test->settled());
    if (!firstSeen_) {
        firstSeen_.emplace(now, results_);
    }
    // Moves only when the count changes, so it keeps the time of the last new result, not of the
    // last look.
    if (!lastGain_ || lastGain_->second != results_) {
        lastGain_.emplace(now, results_);
    }
    readNewErrorsLocked();
}

void LiveState::readNewErrorsLocked() {
    for (std::size_t i = 0; i < directories_.size(); ++i) {
        const fs::path results = fs::path(directories_[i]) / arena::kResultsFile;
        std::error_code missing;
        if (!fs::exists(results, missing)) {
            continue;
        }
        // Each directory has its own cursor, kept between looks, so that only results added since
        // are read. The list drops its oldest error once it holds more than kShownErrors.
        arena::readNewResults(
            results.string(), cursors_[i], [this](const arena::GameResult& result) {
                if (!record::isError(result.kind)) {
                    return;
                }
                shownErrors_.push_back({result.player, result.game, result.message});
                if (shownErrors_.size() > kShownErrors) {
                    shownErrors_.pop_front();
                }
            });
    }
}

std::vector<LiveState::FileStamp> LiveState::stampsOf() const {
    std::vector<FileStamp> stamps;
    for (const auto& directory : directories_) {
        for (const char* name : {arena::kResultsFile, arena::kPlanFile}) {
            std::error_code failed;
            const fs::path path = fs::path(directory) / name;
            FileStamp stamp;
            stamp.size = fs::file_size(path, failed);
            if (!failed) {
                stamp.modified = fs::last_write_time(path, failed).time_since_epoch().count();
            }
            // A file that cannot be examined gets the default stamp, so one that is still missing
            // compares equal and causes no rebuild.
            stamps.push_back(failed ? FileStamp{} : stamp);
        }
    }
    return stamps;
}

std::optional<double> LiveState::secondsLeftLocked() const {
    // Without a gain since the first look there is no rate to reckon with, and the division below
    // would be by zero.
    if (!planned_ || !firstSeen_ || !lastGain_ || lastGain_->second <= firstSeen_->second) {
        return std::nullopt;
    }
    const double seconds =
        std::chrono::duration<double>(lastGain_->first - firstSeen_->first).count();
    // Results found at the first look do not count towards the rate. From 40 results to 100 in 120
    // s is 0.5 a second; with 160 planned, 60 are left, which gives 120 s.
    const double rate = static_cast<double>(lastGain_->second - firstSeen_->second) / seconds;
    const double left = static_cast<double>(*planned_ > results_ ? *planned_ - results_ : 0);
    return left / rate;
}

}  // namespace glimmo::live_page
