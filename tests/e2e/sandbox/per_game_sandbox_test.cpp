// `glimmo sandbox --per-game`: one sandbox for a whole game of the built
// judge. Its command line; the time limit; and the end of every process of a
// turn, and of the whole sandbox, when the client, the sandbox's server or
// glimmo itself is killed, at seeded random moments (the seed is printed).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/judge_process.h"
#include "e2e/sandbox/processes.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPlayers = std::string(GLIMMO_E2E_DIR) + "/sandbox/players";
const std::string kFairPlayer =
    std::string(GLIMMO_E2E_DIR) + "/../../examples/players/first_scoring.sh";
const std::string kLongGame = std::string(GLIMMO_E2E_DIR) + "/../../examples/games/long.txt";
const std::string kShortGame = std::string(GLIMMO_E2E_DIR) + "/games/worked_example.txt";

bool waitUntil(const std::function<bool()>& condition, int tries = 500) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The parent of a process, from /proc; nothing once it has ended.
std::optional<pid_t> parentOf(pid_t pid) {
    std::string stat;
    try {
        stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 4 >= stat.size()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::atoi(stat.c_str() + end + 4));
}

// The first started of the processes below `ancestor` whose command lines
// start with `text` (the server, say, rather than the child it forked).
std::optional<pid_t> descendantStartingWith(pid_t ancestor, const std::string& text) {
    std::optional<pid_t> first;
    for (const std::string& process : processesHolding(text)) {
        if (process.find(": " + text) != process.find(": ")) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atoi(process.c_str()));
        for (std::optional<pid_t> up = parentOf(pid); up && *up > 1; up = parentOf(*up)) {
            if (*up == ancestor) {
                first = first ? std::min(*first, pid) : pid;
                break;
            }
        }
    }
    return first;
}

// A scratch directory with the judge's working directory `work`, a private
// $TMPDIR for the control channels, and a token that names the player's
// processes.
class PerGameSandbox : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        fs::create_directory(directory() / "work");
        fs::create_directory(directory() / "channels");
        fs::create_directory(directory() / "capture");
        token_ = "glimmo-per-game-e2e-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        previousTemporary_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", channels().c_str(), 1);
    }
    void TearDown() override {
        if (previousTemporary_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previousTemporary_.c_str(), 1);
        }
        ScratchDirectoryTest::TearDown();
    }

    std::string work() const { return (directory() / "work").string(); }
    std::string channels() const { return (directory() / "channels").string(); }
    const std::string& token() const { return token_; }

    // `glimmo sandbox --per-game [options] -- glimmo_judge GAME MOVES PLAYER...`.
    std::vector<std::string> commandLine(const std::string& game, int moves,
                                         const std::vector<std::string>& player,
                                         const std::vector<std::string>& options = {}) const {
        std::vector<std::string> line = {"sandbox", "--per-game", "--allow",
                                         kPlayers,  "--allow",    kFairPlayer};
        line.insert(line.end(), options.begin(), options.end());
        line.insert(line.end(), {"--", GLIMMO_JUDGE_PATH, game, std::to_string(moves)});
        line.insert(line.end(), player.begin(), player.end());
        return line;
    }

    JudgeRun glimmo(const std::vector<std::string>& arguments) {
        return runProgram("", GLIMMO_PATH, arguments, work(), directory().string());
    }

    // Starts glimmo with its output and errors in files of the scratch
    // directory.
    pid_t start(const std::vector<std::string>& arguments) {
        process::SpawnOptions options;
        options.command = {GLIMMO_PATH};
        options.command.insert(options.command.end(), arguments.begin(), arguments.end());
        options.directory = work();
        const int out = ::open((directory() / "stdout").c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open((directory() / "stderr").c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        options.descriptors = {{in, STDIN_FILENO}, {out, STDOUT_FILENO}, {err, STDERR_FILENO}};
        const pid_t pid = process::spawn(options);
        for (const int descriptor : {in, out, err}) {
            ::close(descriptor);
        }
        return pid;
    }

    // Nothing of the player is left, and no channel.
    void expectNothingLeft() {
        EXPECT_TRUE(waitUntil([&] { return processesHolding(token_).empty(); }))
            << processesHolding(token_).front();
        EXPECT_TRUE(fs::is_empty(channels())) << "a channel left behind";
    }

private:
    std::string token_;
    std::string previousTemporary_;
};

TEST_F(PerGameSandbox, CommandLinesRefused) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string errStart;
    } cases[] = {
        {{"sandbox", "--per-game", "--", GLIMMO_JUDGE_PATH, kShortGame, "1"},
         2,
         "glimmo sandbox: --per-game needs the judge's command line"},
        // An allowed path that holds the control channel's directory.
        {commandLine(kShortGame, 1, {"true"}, {"--allow", channels()}), 125,
         "glimmo sandbox: cannot make a sandbox: --allow " + channels() +
             " would show the sandbox its own control channel"},
        {commandLine(kShortGame, 1, {"true"}, {"--allow", "/no/such/path"}), 125,
         "glimmo sandbox: cannot make a sandbox: --allow /no/such/path: "},
    };
    for (const auto& c : cases) {
        const JudgeRun run = glimmo(c.arguments);
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(work() + "/zaznam.txt")) << "the judge ran";
    }
    EXPECT_TRUE(fs::is_empty(channels()));
}

// Each turn's command behaves inside the per-game sandbox as the judge's own
// shell runs it (`sh -c COMMAND`, here in a sandbox of its own): its output,
// its errors and its environment, whether the sandbox runs it with a shell or
// as plain words without one.
TEST_F(PerGameSandbox, TheCommandRunsAsTheJudgesShellRunsIt) {
    for (const std::string command :
         {"env", "printenv PWD HOME", "no-such-program a", "./no-such-program",
          "printf <%s> 'a b' ~ $HOME", "echo -e x", "sh -c 'echo err >&2; exit 3'",
          "echo a b | tr a-z A-Z; echo x >f; cat f"}) {
        const JudgeRun reference =
            glimmo({"sandbox", "--allow", kPlayers, "--", "sh", "-c", command});
        const JudgeRun run = glimmo(commandLine(kShortGame, 1, {command}));
        EXPECT_EQ(run.exitStatus, 0) << command;
        EXPECT_EQ(run.out.substr(0, reference.out.size()), reference.out) << command;
        EXPECT_EQ(run.err, reference.err) << command;
    }
}

// The judge's own limit, 5000 ms, ends a player that sleeps: the client is
// killed with its group, and with it every process of the turn.
TEST_F(PerGameSandbox, TimeLimit) {
    const JudgeRun run =
        glimmo(commandLine(kShortGame, 1, {"sh", kPlayers + "/oversleep.sh", token()}));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Hra byla ukoncena z duvodu chyby: Spusteni zvolenoho prikazu trvalo "
                           "dele nez 5 vterin: "),
              std::string::npos)
        << run.out;
    expectNothingLeft();
}

// glimmo killed outright: the sandbox ends with everything in it, and the
// judge, told by its parent-death signal, ends its player and its record.
TEST_F(PerGameSandbox, KilledSandboxEndsEverything) {
    const pid_t glimmo =
        start(commandLine(kLongGame, 1000, {"sh", kPlayers + "/busy.sh", token(), kFairPlayer}));
    ASSERT_TRUE(waitUntil([&] {
        return descendantStartingWith(glimmo, "sh -c sleep 60 " + token() + "-session").has_value();
    }));
    ::kill(glimmo, SIGKILL);
    process::wait(glimmo);
    EXPECT_TRUE(
        waitUntil([&] { return processesHolding(GLIMMO_JUDGE_PATH " " + kLongGame).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return processesHolding(token()).empty(); }))
        << processesHolding(token()).front();
}

// The channels' directories in $TMPDIR.
std::vector<std::string> channelDirectories(const std::string& temporary) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(temporary)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("glimmo-channel-", 0) == 0 && entry.is_directory() && !entry.is_symlink()) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// glimmo killed outright cannot remove its control channel's directory; the
// next per-game sandbox does, but neither the directory of a sandbox still
// playing nor anything else in $TMPDIR.
TEST_F(PerGameSandbox, AKilledSandboxsChannelIsRemovedByTheNext) {
    writeFile(channels() + "/glimmo-channel-plainf", "mine\n");
    fs::create_directory(directory() / "elsewhere");
    fs::create_directory_symlink(directory() / "elsewhere", channels() + "/glimmo-channel-linked");
    fs::create_directory(channels() + "/notes");
    const auto busy = [&] {
        return commandLine(kLongGame, 1000, {"sh", kPlayers + "/busy.sh", token(), kFairPlayer});
    };
    const auto playing = [&](pid_t glimmo) {
        return waitUntil([&] {
            return descendantStartingWith(glimmo, "sh -c sleep 60 " + token() + "-session")
                .has_value();
        });
    };
    const pid_t killed = start(busy());
    ASSERT_TRUE(playing(killed));
    ::kill(killed, SIGKILL);
    process::wait(killed);
    const std::vector<std::string> left = channelDirectories(channels());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(fs::is_socket(channels() + "/" + left[0] + "/channel"));

    const pid_t living = start(busy());
    ASSERT_TRUE(playing(living));
    const std::vector<std::string> live = channelDirectories(channels());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_NE(live[0], left[0]);
    // A whole game beside it, in a directory of its own: its own channel goes,
    // the live one stays.
    fs::create_directory(directory() / "beside");
    const JudgeRun run =
        runProgram("", GLIMMO_PATH, commandLine(kShortGame, 3, {"sh", kFairPlayer}),
                   (directory() / "beside").string(), directory().string());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(process::tryWait(living).has_value()) << "the live game ended";
    EXPECT_EQ(channelDirectories(channels()), live);
    EXPECT_EQ(readFile(channels() + "/glimmo-channel-plainf"), "mine\n");
    EXPECT_TRUE(fs::is_symlink(channels() + "/glimmo-channel-linked"));
    EXPECT_TRUE(fs::is_directory(directory() / "elsewhere"));
    EXPECT_TRUE(fs::is_directory(channels() + "/notes"));

    ::kill(living, SIGKILL);
    process::wait(living);
    EXPECT_TRUE(waitUntil([&] { return processesHolding(token()).empty(); }))
        << processesHolding(token()).front();
}

// A player that fills the machine with busy processes, each in a session of
// its own where it can make one, beside a game whose player needs 0.4 s of
// processor time a turn: that player keeps its share of the processors (the
// hog's sandbox is one session, and as root one core's worth of a cgroup)
// and plays every move within the judge's limit.
TEST_F(PerGameSandbox, AGameCannotStarveTheGameBesideIt) {
    const fs::path hogDirectory = directory() / "hog";
    fs::create_directory(hogDirectory);
    process::SpawnOptions hog;
    hog.command = {GLIMMO_PATH};
    for (const std::string& word :
         commandLine(kShortGame, 1, {"sh", kPlayers + "/hog.sh", token(), kFairPlayer},
                     {"--processes", "100"})) {
        hog.command.push_back(word);
    }
    hog.directory = hogDirectory.string();
    // In a session of its own, as an arena's judge would be: without root the
    // hog's processes then share the processors as one session, apart from
    // this test's own, which watches them.
    hog.beforeExec = [] { return ::setsid() >= 0; };
    hog.beforeExecStep = "making its session";
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    hog.descriptors = {{nowhere, STDIN_FILENO}, {nowhere, STDOUT_FILENO}, {nowhere, STDERR_FILENO}};
    const pid_t hogging = process::spawn(hog);
    ::close(nowhere);
    const bool busy =
        waitUntil([&] { return processesHolding(token() + "-busy").size() >= 60; }, 2000);
    const JudgeRun honest =
        glimmo(commandLine(kLongGame, 3, {"sh", kPlayers + "/cpu_bound.sh", kFairPlayer}));
    process::wait(hogging);
    ASSERT_TRUE(busy) << "the hog never got busy";
    EXPECT_NE(honest.out.find("Pocet uspesne odehranych tahu: 3\n"), std::string::npos)
        << honest.out;
    expectNothingLeft();
}

// The client or the server killed at a random moment of a game: whatever the
// moment, the game ends as the judge's rules say (its record and summary pass
// the audit; a server killed before it served refuses the game), nothing of
// the player is left and no channel either.
TEST_F(PerGameSandbox, ClientOrServerKilledAtRandomMoments) {
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    const struct {
        const char* name;
        std::string marker;  // in its command line
    } victims[] = {
        {"client", (fs::path(GLIMMO_PATH).parent_path() / "glimmo_sandbox_client").string()},
        {"server", "/.glimmo-stage --sandbox-stage"}};
    for (int round = 0; round < 6; ++round) {
        const auto& victim = victims[round % 2];
        const auto delay = std::chrono::milliseconds(random() % 800);
        SCOPED_TRACE(std::string(victim.name) + " killed after " + std::to_string(delay.count()) +
                     " ms, seed " + std::to_string(seed));
        fs::remove(work() + "/zaznam.txt");
        const pid_t glimmo =
            start(commandLine(kLongGame, 40, {"sh", kPlayers + "/busy.sh", token(), kFairPlayer}));
        std::this_thread::sleep_for(delay);
        std::optional<pid_t> target;
        waitUntil([&] {
            target = descendantStartingWith(glimmo, victim.marker);
            return target.has_value() || process::tryWait(glimmo).has_value();
        });
        if (target) {
            ::kill(*target, SIGKILL);
        }
        const int status = process::shellStatus(process::wait(glimmo));
        const std::string errors = readFile((directory() / "stderr").string());
        if (status == 125) {
            // The server killed before it served: no game was played.
            EXPECT_NE(errors.find("glimmo sandbox: cannot make a sandbox: "), std::string::npos)
                << errors;
            EXPECT_FALSE(fs::exists(work() + "/zaznam.txt"));
        } else {
            EXPECT_EQ(status, 0) << errors;
            const JudgeRun audit =
                runProgram("", GLIMMO_PATH,
                           {"audit", kLongGame, work() + "/zaznam.txt", "--summary",
                            (directory() / "stdout").string()},
                           directory().string(), (directory() / "capture").string());
            EXPECT_EQ(audit.exitStatus, 0) << audit.out << audit.err;
        }
        expectNothingLeft();
    }
}

}  // namespace
}  // namespace glimmo::e2e
