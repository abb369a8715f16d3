#include "arena/arena_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "arena/arena_error.h"
#include "arena/finished_pairs.h"
#include "arena/judge_process.h"
#include "arena/judge_summary.h"
#include "arena/progress_line.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPlanFile = "arena.json";
constexpr const char* kResultsFile = "results.csv";
constexpr std::size_t kSummaryTail = 64 * 1024;
constexpr auto kGraceAfterTerm = std::chrono::seconds(10);

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void syncPath(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Written beside, synced and renamed, so that arena.json is whole or absent.
void writePlanFile(const ArenaPlan& plan, const fs::path& directory) {
    const fs::path temporary = directory / (std::string(kPlanFile) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << planToJson(plan);
        if (!out.flush()) {
            throw ArenaError("cannot write " + temporary.string());
        }
    }
    syncPath(temporary, O_RDONLY);
    fs::rename(temporary, directory / kPlanFile);
    syncPath(directory, O_RDONLY | O_DIRECTORY);
}

std::string differenceOf(const ArenaPlan& mine, const ArenaPlan& theirs) {
    if (mine.moves != theirs.moves) {
        return "it plays " + std::to_string(theirs.moves) + " moves";
    }
    if (mine.players.size() != theirs.players.size()) {
        return "its players differ";
    }
    for (std::size_t i = 0; i < mine.players.size(); ++i) {
        if (mine.players[i].name != theirs.players[i].name) {
            return "its players differ";
        }
        if (mine.players[i].command != theirs.players[i].command) {
            return "player " + mine.players[i].name + " has another command there";
        }
    }
    return "its games differ";
}

struct RunningGame {
    Pair pair;
    Clock::time_point start;
    fs::path directory;
};

class ArenaRun {
public:
    ArenaRun(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress)
        : plan_(plan),
          options_(options),
          finished_(plan),
          results_((fs::path(options.directory) / kResultsFile).string(),
                   [this](const GameResult& result) { finished_.add(result); }),
          progress_(progress, options.terminal, options.quiet),
          messages_(progress) {
        findPending();
    }

    ArenaOutcome run() {
        sigset_t previous;
        sigemptyset(&watched_);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
            sigaddset(&watched_, signal);
        }
        sigprocmask(SIG_BLOCK, &watched_, &previous);
        try {
            loop();
        } catch (...) {
            stopAll(SIGTERM);
            waitForAll();
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        progress_.finish();
        return outcome_;
    }

private:
    void findPending() {
        if (const auto& stranger = finished_.firstStranger()) {
            throw ArenaError("results.csv of " + options_.directory + " holds game " +
                             stranger->second + " of player " + stranger->first +
                             ", which is not part of this arena");
        }
        counts_.total = 0;
        forEachShardPair(plan_, [this](const Pair& pair) {
            ++counts_.total;
            if (!finished_.contains(pair)) {
                pending_.push_back(pair);
            }
        });
        counts_.errors = finished_.errors();
        counts_.done = counts_.total - pending_.size();
    }

    void loop() {
        std::size_t next = 0;
        const auto start = Clock::now();
        for (;;) {
            while (outcome_.stopSignal == 0 &&
                   running_.size() < static_cast<std::size_t>(options_.jobs) &&
                   next < pending_.size()) {
                startGame(pending_[next++]);
            }
            counts_.running = running_.size();
            progress_.update(counts_, std::chrono::duration<double>(Clock::now() - start).count());
            if (running_.empty()) {
                return;
            }
            waitForSignal();
            reapFinished();
            if (outcome_.stopSignal != 0 && Clock::now() > killAt_) {
                stopAll(SIGKILL);
            }
        }
    }

    void waitForSignal() {
        const timespec timeout{0, options_.terminal ? 200000000L : 500000000L};
        const int signal = sigtimedwait(&watched_, nullptr, &timeout);
        if ((signal == SIGINT || signal == SIGTERM || signal == SIGHUP) &&
            outcome_.stopSignal == 0) {
            outcome_.stopSignal = signal;
            killAt_ = Clock::now() + kGraceAfterTerm;
            stopAll(SIGTERM);
        }
    }

    void startGame(const Pair& pair) {
        const Player& player = plan_.players[pair.player];
        const Game& game = plan_.games[pair.game];
        const fs::path directory = fs::path(options_.directory) / "runs" / player.name / game.name;
        fs::remove_all(directory);
        fs::create_directories(directory);
        JudgeLaunch launch;
        launch.judge = options_.judge;
        launch.gamePath = game.path;
        launch.moves = plan_.moves;
        launch.playerCommand =
            options_.playerCommand ? options_.playerCommand(player) : player.command;
        launch.directory = directory.string();
        const pid_t pid = startJudge(launch);
        running_.emplace(pid, RunningGame{pair, Clock::now(), directory});
    }

    void stopAll(int signal) {
        for (const auto& [pid, game] : running_) {
            kill(-pid, signal);
        }
    }

    void waitForAll() {
        for (const auto& [pid, game] : running_) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        running_.clear();
    }

    void reapFinished() {
        for (auto it = running_.begin(); it != running_.end();) {
            int status = 0;
            if (waitpid(it->first, &status, WNOHANG) != it->first) {
                ++it;
                continue;
            }
            finishGame(it->second, status);
            it = running_.erase(it);
        }
    }

    // Whether the judge was stopped from outside (by the arena or by whoever
    // stops the arena's jobs): the game did not finish and runs again on resume.
    static bool wasStopped(int status) {
        if (!WIFSIGNALED(status)) {
            return false;
        }
        const int signal = WTERMSIG(status);
        return signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL;
    }

    void finishGame(const RunningGame& game, int status) {
        const Player& player = plan_.players[game.pair.player];
        const Game& played = plan_.games[game.pair.game];
        // A judge stopped from outside is a game that did not finish, even when
        // the signal came after its summary: it runs again, whole, on resume.
        if (wasStopped(status)) {
            if (outcome_.stopSignal == 0) {
                messages_ << "\narena: the judge of game " << played.name << " of player "
                          << player.name << " was killed; the game runs again on resume"
                          << std::endl;
            }
            return;
        }
        const auto summary =
            parseJudgeSummary(readTail((game.directory / kJudgeOutput).string(), kSummaryTail));
        GameResult result;
        result.player = player.name;
        result.game = played.name;
        if (summary) {
            result.end = summary->end;
            result.message = summary->message;
            result.moves = summary->moves;
            result.points = summary->points;
        } else {
            result.end = "error";
        }
        result.maxRunMs = longestRunMs((game.directory / "zaznam.txt").string());
        result.wallMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - game.start)
                .count();
        result.judgeExit = exitStatusOf(status);
        results_.append(result);
        ++outcome_.finishedHere;
        ++counts_.done;
        ++counts_.doneHere;
        counts_.errors += result.end == "error" ? 1 : 0;
    }

    const ArenaPlan& plan_;
    const ArenaOptions& options_;
    FinishedPairs finished_;  // filled while results_ reads the file back
    ResultsFile results_;
    ProgressLine progress_;
    std::ostream& messages_;
    std::vector<Pair> pending_;
    std::map<pid_t, RunningGame> running_;
    ProgressCounts counts_;
    ArenaOutcome outcome_;
    sigset_t watched_{};
    Clock::time_point killAt_{};
};

}  // namespace

void prepareArenaDirectory(const ArenaPlan& plan, const std::string& directory) {
    const fs::path root = directory;
    const fs::path planFile = root / kPlanFile;
    if (fs::exists(planFile)) {
        const ArenaPlan theirs = planFromJson(readText(planFile));
        if (!samePlan(plan, theirs)) {
            throw ArenaError(directory + " holds another arena (" + differenceOf(plan, theirs) +
                             "); give another --out, or the same games, players and moves");
        }
        if (theirs.shard.index != plan.shard.index || theirs.shard.count != plan.shard.count) {
            throw ArenaError(directory + " holds shard " + std::to_string(theirs.shard.index) +
                             "/" + std::to_string(theirs.shard.count) + " of this arena");
        }
        return;
    }
    if (fs::exists(root)) {
        if (!fs::is_directory(root)) {
            throw ArenaError(directory + " is not a directory");
        }
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.path().filename() != std::string(kPlanFile) + ".tmp") {
                throw ArenaError(directory +
                                 " is not empty and holds no arena.json: not an arena directory");
            }
        }
    }
    fs::create_directories(root);
    writePlanFile(plan, root);
}

ArenaOutcome runArena(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress) {
    ArenaRun run(plan, options, progress);
    return run.run();
}

}  // namespace glimmo::arena
