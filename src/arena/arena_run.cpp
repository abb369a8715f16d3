#include "arena/arena_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "arena/arena_end_messages.h"
#include "arena/arena_error.h"
#include "arena/finished_pairs.h"
#include "arena/judge_process.h"
#include "arena/judge_summary.h"
#include "arena/kept_output.h"
#include "arena/progress_line.h"
#include "arena/results_file.h"
#include "arena/run_file.h"
#include "arena/sequential_pairs.h"
#include "audit/audit.h"
#include "files/file_names.h"
#include "process/blocked_signals.h"
#include "process/wait.h"
#include "sandbox/per_game_sandbox.h"
#include "sandbox/remove_tree.h"
#include "sandbox/shell_quote.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kShardDirectoryPrefix = "shard-";
constexpr auto kGraceAfterTerm = std::chrono::seconds(10);
// How long a judge past its bound has to end its player after SIGTERM.
constexpr auto kGraceAfterHungTerm = std::chrono::seconds(2);
constexpr auto kJudgeSlack = std::chrono::seconds(1);
constexpr auto kArenaSlack = std::chrono::seconds(60);

// Removes a directory a player may have written in, with all it holds: at any
// depth with a bounded number of descriptors, never through a link.
void removeDirectory(const fs::path& directory) {
    if (!sandbox::removeTree(directory.string())) {
        throw ArenaError("cannot remove " + directory.string() + ": " + std::strerror(errno));
    }
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
        throw ArenaError("cannot write " + path.string());
    }
}

struct RunningGame {
    RunningGame(const Pair& pair, Clock::time_point start, Clock::time_point deadline,
                const StartedJudge& judge, int directory)
        : pair(pair),
          start(start),
          deadline(deadline),
          output(judge.output),
          errors(judge.errors),
          directory(directory) {}
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    ~RunningGame() {
        for (const int fd : {output, errors, directory}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    Pair pair;
    Clock::time_point start;
    Clock::time_point deadline;  // when the arena stops the judge (and, once stopped, kills it)
    bool killedAsHung = false;
    int output;     // the judge's standard output, -1 once it has ended
    int errors;     // its standard error, the same
    int directory;  // the run directory, open
    KeptOutput keptOutput{KeptOutput::Keep::Tail, kKeptOutputLimit};
    KeptOutput keptErrors{KeptOutput::Keep::Head, kKeptOutputLimit};
};

// Reads what the game's pipes hold now, closing each that has ended.
void drainGame(RunningGame& game) {
    for (auto [fd, kept] :
         {std::pair{&game.output, &game.keptOutput}, std::pair{&game.errors, &game.keptErrors}}) {
        if (*fd >= 0 && drainInto(*fd, *kept)) {
            close(*fd);
            *fd = -1;
        }
    }
}

// The judge's summary fits its record and its game: nothing, or what differs.
std::optional<std::string> auditDifference(const std::string& gamePath, const std::string& record,
                                           const std::string& output) {
    std::istringstream recordStream(record);
    std::istringstream summary(output);
    const auto verdict =
        audit::auditStreams(gamePath, kRecordName, recordStream, "the judge's output", &summary);
    if (verdict.status == audit::AuditVerdict::Status::Clean) {
        return std::nullopt;
    }
    return verdict.text;
}

class ArenaRun {
public:
    ArenaRun(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress)
        : plan_(plan),
          options_(options),
          finished_(plan),
          results_((fs::path(options.directory) / kResultsFile).string(),
                   [this](const GameResult& result) {
                       if (finished_.add(result) && sequential_) {
                           sequential_->note(result);
                       }
                   }),
          progress_(progress, options.terminal, options.quiet),
          messages_(progress) {
        findPending();
    }

    ArenaOutcome run() {
        // Read from a descriptor while the games run, never acted on.
        const process::BlockedSignals watched{SIGINT, SIGTERM, SIGHUP, SIGCHLD};
        signals_ = signalfd(-1, &watched.set(), SFD_NONBLOCK | SFD_CLOEXEC);
        try {
            if (signals_ < 0) {
                throw ArenaError(std::string("cannot watch signals: ") + std::strerror(errno));
            }
            loop();
        } catch (...) {
            stopAll(SIGTERM);
            waitForAll();
            closeSignals();
            throw;
        }
        closeSignals();
        progress_.finish();
        if (sequential_) {
            readPeers();  // a shard with nothing left to play has not read them yet
            outcome_.sequentialTest = sequential_->test();
        }
        return outcome_;
    }

private:
    void closeSignals() {
        if (signals_ >= 0) {
            close(signals_);
            signals_ = -1;
        }
    }

    void findPending() {
        if (const auto& stranger = finished_.firstStranger()) {
            throw ArenaError(std::string(kResultsFile) + " of " + options_.directory +
                             " holds game " + stranger->second + " of player " + stranger->first +
                             ", which is not part of this arena");
        }
        counts_.total = 0;
        std::size_t retried = 0;
        forEachShardPair(plan_, [&](const Pair& pair) {
            ++counts_.total;
            const bool again = options_.retryErrors && finished_.endedInArenaError(pair);
            if (finished_.contains(pair) && !again) {
                return;
            }
            pending_.push_back(pair);
            if (again) {
                ++retried;
                if (sequential_) {  // its test waits for the game's new result
                    sequential_->forget(pair.player, pair.game);
                }
            }
        });
        counts_.errors = finished_.errors() - retried;
        counts_.done = counts_.total - pending_.size();
        if (pending_.empty() && !options_.quiet) {
            messages_ << "arena: every game of " << options_.directory
                      << " has its result, none is played (--rerun NAME plays all of a player's "
                         "games again, --retry-errors those that ended in the arena's own errors)"
                      << std::endl;
        }
    }

    void loop() {
        std::size_t next = 0;
        const auto start = Clock::now();
        for (;;) {
            while (!stopping() && running_.size() < static_cast<std::size_t>(options_.jobs) &&
                   next < pending_.size() && !settledBeforeStart()) {
                startGame(pending_[next++]);
            }
            counts_.running = running_.size();
            progress_.update(counts_, std::chrono::duration<double>(Clock::now() - start).count());
            if (running_.empty()) {
                return;
            }
            waitForEvents();
            reapFinished();
            killHungJudges();
            if (stopping() && Clock::now() > killAt_) {
                stopAll(SIGKILL);
            }
        }
    }

    bool stopping() const { return outcome_.stopSignal != 0 || settled_; }

    // Whether the test is settled, with what the other shards have written
    // by now: the arena then stops.
    bool settledBeforeStart() {
        if (!sequential_) {
            return false;
        }
        readPeers();
        stopIfSettled();
        return settled_;
    }

    // Feeds the test what the other shards have written since it last looked:
    // each read takes only the lines added since.
    void readPeers() {
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            checkPeer(i);
            const fs::path results = fs::path(peers_[i]) / kResultsFile;
            if (fs::exists(results)) {
                readNewResults(results.string(), peerCursors_[i],
                               [this](const GameResult& result) { sequential_->note(result); });
            }
        }
    }

    // A shard's directory must hold a shard of this very arena before its
    // results count; it is checked once, when its arena.json is first found.
    void checkPeer(std::size_t peer) {
        if (peerChecked_[peer]) {
            return;
        }
        const std::optional<ArenaPlan> theirs = readPlanFile(peers_[peer]);
        if (!theirs) {
            return;
        }
        if (!sameArena(*theirs, plan_) || theirs->sequential != plan_.sequential ||
            theirs->shard.count != plan_.shard.count) {
            throw ArenaError(peers_[peer] + " holds another arena than this shard's (" +
                             options_.directory + ")");
        }
        peerChecked_[peer] = true;
    }

    // Once the test is settled no game starts, and the running ones are
    // stopped as a signal stops them: they play again on resume, if ever.
    void stopIfSettled() {
        if (sequential_ && sequential_->test().settled() && !settled_) {
            settled_ = true;
            killAt_ = Clock::now() + kGraceAfterTerm;
            stopAll(SIGTERM);
        }
    }

    // Waits for a signal or output of a judge (or for the progress line's
    // next update), then takes in both.
    void waitForEvents() {
        std::vector<pollfd> watched = {{signals_, POLLIN, 0}};
        for (const auto& [pid, game] : running_) {
            for (const int fd : {game->output, game->errors}) {
                if (fd >= 0) {
                    watched.push_back({fd, POLLIN, 0});
                }
            }
        }
        int timeoutMs = options_.terminal ? 200 : 500;
        for (const auto& [pid, game] : running_) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(game->deadline - Clock::now());
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, timeoutMs));
        }
        poll(watched.data(), watched.size(), timeoutMs);
        for (auto& [pid, game] : running_) {
            drainGame(*game);
        }
        takeSignals();
    }

    void takeSignals() {
        signalfd_siginfo info{};
        while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int signal = static_cast<int>(info.ssi_signo);
            if ((signal == SIGINT || signal == SIGTERM || signal == SIGHUP) &&
                outcome_.stopSignal == 0) {
                outcome_.stopSignal = signal;
                killAt_ = Clock::now() + kGraceAfterTerm;
                stopAll(SIGTERM);
            }
        }
    }

    // A judge past its bound is stopped, and its game gets a result of its own
    // kind when it is reaped. SIGTERM first, to its whole process group: the
    // judge then kills its player's group (which is not its own) and closes its
    // record; whatever of the group is left after a grace is killed.
    void killHungJudges() {
        const auto now = Clock::now();
        for (auto& [pid, game] : running_) {
            if (!game->killedAsHung && now >= game->deadline) {
                game->killedAsHung = true;
                game->deadline = now + kGraceAfterHungTerm;
                kill(-pid, SIGTERM);
            } else if (game->killedAsHung && now >= game->deadline) {
                kill(-pid, SIGKILL);
            }
        }
    }

    void startGame(const Pair& pair) {
        const Player& player = plan_.players[pair.player];
        const Game& game = plan_.games[pair.game];
        const fs::path directory = gameRunDirectory(options_.directory, player.name, game.name);
        // A player's leftovers: however deep, never through a link.
        removeDirectory(directory);
        removeDirectory(keptOutputDirectory(pair));
        if (const auto why = options_.notRunnable.find(player.name);
            why != options_.notRunnable.end()) {
            GameResult result =
                failedResult(record::GameEnd::NotRunnable, notRunnableMessage(why->second));
            keepResult(pair, result);
            return;
        }
        fs::create_directories(directory);
        const int opened = openRunDirectory(directory.string());
        if (opened < 0) {
            throw ArenaError("cannot open " + directory.string() + ": " + std::strerror(errno));
        }
        JudgeLaunch launch;
        launch.judge = options_.judge;
        launch.gamePath = game.path;
        launch.moves = plan_.moves;
        launch.playerCommand =
            options_.playerCommand ? options_.playerCommand(player) : player.command;
        if (options_.judgeWrapper) {
            launch.wrapper = options_.judgeWrapper(player);
        }
        if (options_.keepOutput) {
            keepTurnOutput(launch, pair);
        }
        launch.directory = opened;
        StartedJudge judge;
        try {
            judge = startJudge(launch);
        } catch (...) {
            close(opened);
            throw;
        }
        const auto start = Clock::now();
        running_.emplace(judge.pid,
                         std::make_unique<RunningGame>(pair, start, start + bound_, judge, opened));
    }

    // The judge's player command, or the per-game sandbox that runs it, made
    // to keep the start of each turn's output in the game's kept output.
    void keepTurnOutput(JudgeLaunch& launch, const Pair& pair) const {
        const fs::path directory = fs::absolute(keptOutputDirectory(pair));
        fs::create_directories(directory);
        const std::string file = (directory / kTurnOutputFile).string();
        const auto perGame =
            std::find(launch.wrapper.begin(), launch.wrapper.end(), sandbox::kPerGameOption);
        if (perGame != launch.wrapper.end()) {
            launch.wrapper.insert(perGame + 1, {std::string(sandbox::kKeepOutputOption), file});
            return;
        }
        launch.playerCommand = sandbox::shellWord(options_.turnClient) + " --keep " +
                               sandbox::shellWord(file) + " - " + kPlayerInputName + " " +
                               kPlayerOutputName + " " + sandbox::shellWord(launch.playerCommand);
    }

    fs::path keptOutputDirectory(const Pair& pair) const {
        return arena::judgeOutputDirectory(options_.directory, plan_.players[pair.player].name,
                                           plan_.games[pair.game].name);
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
            RunningGame& game = *it->second;
            drainGame(game);
            finishGame(game, status);
            it = running_.erase(it);
        }
    }

    // Whether the judge was stopped from outside (by whoever stops the
    // arena's jobs): the game did not finish and runs again on resume. A judge
    // run by another program (the sandbox) is stopped when that program tells
    // so by its exit status, 128 + the signal.
    bool wasStopped(int status) const {
        int signal = 0;
        if (WIFSIGNALED(status)) {
            signal = WTERMSIG(status);
        } else if (options_.judgeWrapper && WIFEXITED(status) &&
                   WEXITSTATUS(status) > process::kSignalStatusBase) {
            signal = WEXITSTATUS(status) - process::kSignalStatusBase;
        }
        return signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL;
    }

    void finishGame(const RunningGame& game, int status) {
        // Once the arena stops, no game that was running has a result, however
        // its judge ended: each runs again, whole, on resume.
        if (stopping()) {
            return;
        }
        const Player& player = plan_.players[game.pair.player];
        const Game& played = plan_.games[game.pair.game];
        // A judge stopped from outside is a game that did not finish, even when
        // the signal came after its summary: it runs again, whole, on resume.
        // A judge the arena killed for running too long has its result.
        if (!game.killedAsHung && wasStopped(status)) {
            messages_ << "\narena: the judge of game " << played.name << " of player "
                      << player.name << " was killed; the game runs again on resume" << std::endl;
            return;
        }
        GameResult result = game.killedAsHung ? hungResult() : judgedResult(game, played);
        result.wallMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - game.start)
                .count();
        result.judgeExit = process::shellStatus(status);
        keepJudgeOutput(game);
        keepResult(game.pair, result);
    }

    // Appends the pair's result to results.csv and counts it.
    void keepResult(const Pair& pair, GameResult& result) {
        result.player = plan_.players[pair.player].name;
        result.game = plan_.games[pair.game].name;
        results_.append(result);
        if (sequential_) {
            sequential_->note(result);
            stopIfSettled();
        }
        ++outcome_.finishedHere;
        ++counts_.done;
        ++counts_.doneHere;
        counts_.errors += record::isError(result.kind) ? 1 : 0;
    }

    GameResult hungResult() const {
        return failedResult(record::GameEnd::JudgeKilled, judgeHungMessage(bound_));
    }

    // The result as the judge's summary tells it, given that its record can be
    // read safely (and, when asked, passes its audit); else an error that
    // scores nothing.
    GameResult judgedResult(const RunningGame& game, const Game& played) const {
        GameResult result;
        const auto summary = parseJudgeSummary(game.keptOutput.text());
        if (summary) {
            result.kind = summary->kind;
            result.message = summary->message;
            result.moves = summary->moves;
            result.points = summary->points;
        }
        const RunFileRead record = readRunFile(game.directory, kRecordName, kRecordLimit);
        if (!record.bytes) {
            return failedResult(record::GameEnd::BadRecord, badRecordMessage(record.problem));
        }
        result.maxRunMs = longestRunMs(*record.bytes, result.message);
        if (options_.auditGames && summary) {
            if (const auto difference =
                    auditDifference(played.path, *record.bytes, game.keptOutput.text())) {
                GameResult failed =
                    failedResult(record::GameEnd::AuditRejected, auditRejectedMessage(*difference));
                failed.maxRunMs = result.maxRunMs;
                return failed;
            }
        }
        return result;
    }

    static GameResult failedResult(record::GameEnd kind, const std::string& message) {
        GameResult result;
        result.kind = kind;
        result.message = message;
        return result;
    }

    void keepJudgeOutput(const RunningGame& game) const {
        const fs::path directory = keptOutputDirectory(game.pair);
        fs::create_directories(directory);
        writeFile(directory / kJudgeStdoutFile, game.keptOutput.text());
        writeFile(directory / kJudgeStderrFile, game.keptErrors.text());
    }

    const ArenaPlan& plan_;
    const ArenaOptions& options_;
    FinishedPairs finished_;  // filled while results_ reads the file back
    // The test of an arena played until settled, fed likewise.
    std::optional<SequentialPairs> sequential_ =
        plan_.sequential ? std::optional<SequentialPairs>(plan_) : std::nullopt;
    std::vector<std::string> peers_ = plan_.sequential
                                          ? peerShardDirectories(plan_, options_.directory)
                                          : std::vector<std::string>{};
    std::vector<bool> peerChecked_ = std::vector<bool>(peers_.size());
    std::vector<ResultsCursor> peerCursors_ = std::vector<ResultsCursor>(peers_.size());
    bool settled_ = false;
    ResultsFile results_;
    ProgressLine progress_;
    std::ostream& messages_;
    std::vector<Pair> pending_;
    std::map<pid_t, std::unique_ptr<RunningGame>> running_;
    std::chrono::milliseconds bound_ = judgeBoundOf(options_, plan_.moves);
    int signals_ = -1;
    ProgressCounts counts_;
    ArenaOutcome outcome_;
    Clock::time_point killAt_{};
};

}  // namespace

std::chrono::milliseconds judgeTimeBound(std::int32_t moves) {
    const auto perMove = std::chrono::milliseconds(texts::kTimeLimitMs) + kJudgeSlack;
    return perMove * std::max<std::int32_t>(moves, 0) + kArenaSlack;
}

std::chrono::milliseconds judgeBoundOf(const ArenaOptions& options, std::int32_t moves) {
    return options.judgeBound.value_or(judgeTimeBound(moves));
}

std::vector<std::string> peerShardDirectories(const ArenaPlan& plan, const std::string& directory) {
    if (plan.shard.count == 1) {
        return {};
    }
    const fs::path path = fs::path(directory).lexically_normal();
    const fs::path own = path.has_filename() ? path : path.parent_path();
    const std::string prefix = kShardDirectoryPrefix;
    if (own.filename() != prefix + std::to_string(plan.shard.index)) {
        throw ArenaError(
            "a shard of an arena played until settled reads the others' results "
            "beside its own: give it --out DIR/" +
            prefix + std::to_string(plan.shard.index));
    }
    std::vector<std::string> peers;
    for (int shard = 0; shard < plan.shard.count; ++shard) {
        if (shard != plan.shard.index) {
            peers.push_back((own.parent_path() / (prefix + std::to_string(shard))).string());
        }
    }
    return peers;
}

ArenaOutcome runArena(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress) {
    ArenaRun run(plan, options, progress);
    return run.run();
}

}  // namespace glimmo::arena
