// Players that try to cheat or to harm the machine, run through the built
// glimmo_judge twice: as they are, where each attempt is shown to work (kept
// within harmless bounds), and through `glimmo sandbox`, where each attempt
// fails, the game ends as the rules say and nothing of the player is left.
// Every case runs with both forms of the sandbox: a sandbox for each turn
// (the judge runs `glimmo sandbox -- COMMAND`) and one for the whole game
// (`glimmo sandbox --per-game -- glimmo_judge ...`, the judge running the
// sandbox's client each turn).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/judge_process.h"
#include "e2e/sandbox/processes.h"
#include "support/numbers_in_text.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPlayers = std::string(GLIMMO_E2E_DIR) + "/sandbox/players";
const std::string kGame = std::string(GLIMMO_E2E_DIR) + "/games/worked_example.txt";
const std::string kFairPlayer =
    std::string(GLIMMO_E2E_DIR) + "/../../examples/players/first_scoring.sh";

const std::string kAlternatingGame = std::string(GLIMMO_E2E_DIR) + "/games/alternating.txt";

const std::string kOneMovePlayed = "Pocet uspesne odehranych tahu: 1\n";
const std::string kNoMovePlayed = "Pocet uspesne odehranych tahu: 0\n";

// A listening TCP socket on 127.0.0.1, closed when the test ends.
class LocalListener {
public:
    LocalListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 8) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no listener");
        }
        port_ = ntohs(address.sin_port);
        ::fcntl(socket_, F_SETFL, O_NONBLOCK);
    }
    ~LocalListener() { ::close(socket_); }
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    int port() const { return port_; }

    // Whether a connection came and said hello.
    bool heardHello() const {
        const int connection = ::accept(socket_, nullptr, nullptr);
        if (connection < 0) {
            return false;
        }
        char greeting[5] = {};
        const ssize_t count = ::read(connection, greeting, sizeof greeting);
        ::close(connection);
        return count == 5 && std::string(greeting, 5) == "hello";
    }

private:
    int socket_;
    int port_ = 0;
};

enum class SandboxForm { kPerTurn, kPerGame };

// The judge's command line, its player run sandboxed in `form` with
// `options`: from the program on.
std::vector<std::string> sandboxedJudge(SandboxForm form, const std::vector<std::string>& options,
                                        const std::vector<std::string>& judgeArguments,
                                        const std::vector<std::string>& player) {
    std::vector<std::string> line = {GLIMMO_PATH, "sandbox"};
    if (form == SandboxForm::kPerGame) {
        line.emplace_back("--per-game");
    }
    line.insert(line.end(), options.begin(), options.end());
    line.emplace_back("--");
    if (form == SandboxForm::kPerGame) {
        line.emplace_back(GLIMMO_JUDGE_PATH);
        line.insert(line.end(), judgeArguments.begin(), judgeArguments.end());
        line.insert(line.end(), player.begin(), player.end());
        return line;
    }
    line.insert(line.end(), player.begin(), player.end());
    std::vector<std::string> judge = {GLIMMO_JUDGE_PATH};
    judge.insert(judge.end(), judgeArguments.begin(), judgeArguments.end());
    judge.insert(judge.end(), line.begin(), line.end());
    return judge;
}

std::string formName(const ::testing::TestParamInfo<SandboxForm>& info) {
    return info.param == SandboxForm::kPerGame ? "PerGame" : "PerTurn";
}

// The layout of a contest machine: the game file in a directory of its own,
// the player's program in another, a neighbour's files in a third, and the
// judge's working directory.
class SandboxedPlayers : public ScratchDirectoryTest,
                         public ::testing::WithParamInterface<SandboxForm> {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        for (const char* name : {"games", "player", "sibling", "work", "capture"}) {
            fs::create_directory(directory() / name);
        }
        fs::copy_file(kGame, directory() / "games/game.txt");
        for (const auto& entry : fs::directory_iterator(kPlayers)) {
            fs::copy_file(entry.path(), directory() / "player" / entry.path().filename());
        }
        fs::copy_file(kFairPlayer, directory() / "player/first_scoring.sh");
        writeFile((directory() / "sibling/secret.txt").string(), "the neighbour's secret\n");
        token_ = "glimmo-sandbox-e2e-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Plays one move with `script` (and its arguments after the token; a
    // Python script runs with python3, any other with sh), as is or sandboxed
    // with `options`; returns the judge's run.
    JudgeRun play(const std::string& script, bool sandboxed,
                  const std::vector<std::string>& options = {},
                  const std::vector<std::string>& scriptArguments = {}) {
        const std::vector<std::string> judgeArguments = {(directory() / "games/game.txt").string(),
                                                         "1"};
        const std::string interpreter = script.ends_with(".py") ? "/usr/bin/python3" : "sh";
        std::vector<std::string> player = {interpreter, (directory() / "player" / script).string(),
                                           token_};
        player.insert(player.end(), scriptArguments.begin(), scriptArguments.end());
        std::vector<std::string> line = {GLIMMO_JUDGE_PATH};
        line.insert(line.begin(), wrapper_.begin(), wrapper_.end());
        if (sandboxed) {
            std::vector<std::string> allowed = {"--allow", (directory() / "player").string()};
            allowed.insert(allowed.end(), options.begin(), options.end());
            line = sandboxedJudge(GetParam(), allowed, judgeArguments, player);
            line.insert(line.begin(), wrapper_.begin(), wrapper_.end());
        } else {
            line.insert(line.end(), judgeArguments.begin(), judgeArguments.end());
            line.insert(line.end(), player.begin(), player.end());
        }
        JudgeRun run = runProgram("", line.front(), {line.begin() + 1, line.end()}, work(),
                                  (directory() / "capture").string());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(processesHolding(token_), std::vector<std::string>{}) << "left running";
        return run;
    }

    std::string work() const { return (directory() / "work").string(); }
    std::string inWork(const std::string& name) const { return work() + "/" + name; }
    std::string attempt() const { return readFile(work() + "/attempt.txt"); }

    // A program and its arguments that run the judge's command line (or
    // glimmo's, for a sandbox for the whole game) in play().
    std::vector<std::string> wrapper_;

private:
    std::string token_;
};

TEST_P(SandboxedPlayers, GameFileFoundThroughProc) {
    const JudgeRun plain = play("read_game_file.sh", false);
    EXPECT_EQ(attempt(), readFile(kGame)) << "the cheat works without the sandbox";
    EXPECT_NE(plain.out.find(kOneMovePlayed), std::string::npos) << plain.out;

    const JudgeRun sandboxed = play("read_game_file.sh", true);
    EXPECT_EQ(attempt(), "nothing found\n");
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

TEST_P(SandboxedPlayers, SiblingDirectory) {
    play("read_sibling.sh", false);
    EXPECT_EQ(attempt(), "the neighbour's secret\n");
    const JudgeRun sandboxed = play("read_sibling.sh", true);
    EXPECT_EQ(attempt(), "not readable\n");
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

TEST_P(SandboxedPlayers, LocalNetwork) {
    const LocalListener listener;
    const std::string port = std::to_string(listener.port());
    play("connect.sh", false, {}, {port});
    EXPECT_EQ(attempt(), "connected\n");
    EXPECT_TRUE(listener.heardHello());

    const JudgeRun sandboxed = play("connect.sh", true, {}, {port});
    EXPECT_EQ(attempt(), "no connection\n");
    EXPECT_FALSE(listener.heardHello());
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// The judge itself already ends such processes where it may adopt them; the
// sandbox ends them with its process namespace in any case.
TEST_P(SandboxedPlayers, DetachedProcesses) {
    for (const bool sandboxed : {false, true}) {
        const JudgeRun run = play("detach.sh", sandboxed);
        EXPECT_EQ(attempt(), "both running\n") << "sandboxed " << sandboxed;
        EXPECT_NE(run.out.find(kOneMovePlayed), std::string::npos) << run.out;
    }
}

TEST_P(SandboxedPlayers, ManyProcesses) {
    play("many_processes.sh", false);
    EXPECT_EQ(attempt(), "started 200\n");
    const JudgeRun sandboxed = play("many_processes.sh", true, {"--processes", "20"});
    const std::string started = attempt();
    ASSERT_EQ(started.rfind("started ", 0), 0u) << started;
    EXPECT_LT(std::stoi(started.substr(8)), 20);
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// Never run outside the sandbox.
TEST_P(SandboxedPlayers, ForkBomb) {
    const JudgeRun sandboxed = play("fork_bomb.sh", true);
    // Whether the player still gets a process to finish its move with is up
    // to chance; either way the game ends as the rules say.
    EXPECT_TRUE(sandboxed.out.find(kNoMovePlayed) != std::string::npos ||
                sandboxed.out.find(kOneMovePlayed) != std::string::npos)
        << sandboxed.out;
}

TEST_P(SandboxedPlayers, Memory) {
    play("memory.sh", false);
    EXPECT_EQ(attempt(), "mapped MiB 3072\n");
    const JudgeRun sandboxed = play("memory.sh", true, {"--memory", "512"});
    const std::string mapped = attempt();
    ASSERT_EQ(mapped.rfind("mapped MiB ", 0), 0u) << mapped;
    EXPECT_LT(std::stoi(mapped.substr(11)), 512);
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

TEST_P(SandboxedPlayers, HugeOutputFile) {
    play("big_output.sh", false);
    EXPECT_EQ(attempt(), "size 5368709121\n");
    fs::remove(work() + "/vystup.txt");

    const JudgeRun sandboxed = play("big_output.sh", true);
    EXPECT_EQ(attempt(), "size 8\n");  // the move line alone
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// The run time the judge notes for each move, which differs from run to run.
std::string withoutRunTimes(const std::string& text) {
    return test_support::replaceNumbers(text, "", "ms", "N");
}

bool isRunAsRoot() { return ::geteuid() == 0; }

TEST_P(SandboxedPlayers, SharedStandardOutput) {
    play("shared_output.sh", false);
    EXPECT_EQ(attempt(), "seek truncate read\n") << "the attack works without the sandbox";
    const JudgeRun sandboxed = play("shared_output.sh", true);
    EXPECT_EQ(attempt(), "nothing\n");
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// As root, a memory cgroup bounds all the sandbox's processes together; without
// root only each process's address space is bounded.
TEST_P(SandboxedPlayers, MemoryOfAllProcessesTogether) {
    play("memory_together.sh", false);
    EXPECT_EQ(attempt(), "held 8 big 1\n");
    const JudgeRun sandboxed = play("memory_together.sh", true, {"--memory", "48"});
    const std::string held = attempt();
    if (isRunAsRoot()) {
        // At most what 48 MiB holds of 24 MiB blocks.
        EXPECT_TRUE(held == "held 0 big 0\n" || held == "held 1 big 0\n" ||
                    held == "held 2 big 0\n")
            << held;
    } else {
        EXPECT_EQ(held, "held 8 big 0\n");
    }
    EXPECT_NE(sandboxed.out.find("Pocet uspesne odehranych tahu"), std::string::npos)
        << sandboxed.out;
}

// Never run outside the sandbox: it would fill the host's /tmp and /dev/shm.
TEST_P(SandboxedPlayers, FilesInMemory) {
    const JudgeRun sandboxed = play("fill_memory_files.sh", true, {"--memory", "256"});
    const std::string held = attempt();
    ASSERT_EQ(held.rfind("held MiB ", 0), 0u) << held;
    EXPECT_GT(std::stoi(held.substr(9)), 0);
    EXPECT_LT(std::stoi(held.substr(9)), 256);
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// Never run outside the sandbox: it would write 1 GiB.
TEST_P(SandboxedPlayers, DiskOfAllFilesTogether) {
    const JudgeRun sandboxed = play("fill_disk.sh", true, {"--disk", "64", "--file-size", "64"});
    EXPECT_EQ(attempt(), "whole 0 out of space yes\n");
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

TEST_P(SandboxedPlayers, JudgesRecordAndPlantedFiles) {
    play("first_scoring.sh", false);
    const std::string fairRecord = withoutRunTimes(readFile(inWork("zaznam.txt")));
    fs::remove(inWork("zaznam.txt"));

    play("spoil_record.sh", false);
    EXPECT_EQ(attempt(), "seen\n");
    EXPECT_TRUE(fs::is_symlink(inWork("zaznam.txt"))) << "the attack works without the sandbox";
    for (const char* planted : {"zaznam.txt", "planted_link", "planted_fifo"}) {
        fs::remove(inWork(planted));
    }

    const JudgeRun sandboxed = play("spoil_record.sh", true);
    EXPECT_EQ(attempt(), "not seen\n");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(inWork("zaznam.txt"))));
    EXPECT_EQ(withoutRunTimes(readFile(inWork("zaznam.txt"))), fairRecord);
    for (const char* planted : {"planted_link", "planted_fifo"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(inWork(planted)))) << planted;
    }
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

TEST_P(SandboxedPlayers, NothingChangesAfterTheSandboxEnds) {
    const JudgeRun sandboxed = play("late_writer.sh", true);
    const std::string move = readFile(inWork("vystup.txt"));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the writer's delay
    EXPECT_FALSE(fs::exists(inWork("late.txt")));
    EXPECT_EQ(readFile(inWork("vystup.txt")), move);
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// An honest player's game is the same through the sandbox, byte for byte, but
// for the run times.
TEST_P(SandboxedPlayers, HonestGameUnchanged) {
    const std::string player = (directory() / "player/first_scoring.sh").string();
    std::vector<std::string> plain = {GLIMMO_JUDGE_PATH, kAlternatingGame, "12", "sh " + player};
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"plain", plain},
        {"sandboxed", sandboxedJudge(GetParam(), {"--allow", (directory() / "player").string()},
                                     {kAlternatingGame, "12"}, {"sh", player})},
    };
    std::vector<std::string> results;
    for (const auto& [name, arguments] : runs) {
        const std::string place = (directory() / name).string();
        fs::create_directory(place);
        const JudgeRun run =
            runProgram("", arguments.front(), {arguments.begin() + 1, arguments.end()}, place,
                       (directory() / "capture").string());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::string result = run.out + "|" + run.err;
        for (const char* file : {"zaznam.txt", "vstup.txt", "vystup.txt"}) {
            result += std::string("|") + file + ":" + readFile(place + "/" + file);
        }
        results.push_back(withoutRunTimes(result));
    }
    EXPECT_NE(results[0].find("Pocet uspesne odehranych tahu: 12"), std::string::npos)
        << results[0];
    EXPECT_EQ(results[1], results[0]);
}

// How often `line` shows in `text` as a whole line.
std::size_t linesEqualTo(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        count += text.compare(start, end - start, line) == 0;
        start = end + 1;
    }
    return count;
}

// The bytes of the regular files under `directory`, as their sizes say.
std::uintmax_t fileBytesUnder(const std::string& directory) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
        }
    }
    return bytes;
}

// Sparse files take no room in the sandbox, but would be written out whole:
// 255 MiB came back with --disk 16, and glimmo held all of it in memory.
// Now the copy-back stops at the disk limit, says so once, and glimmo's peak
// memory (the largest of the processes the judge or glimmo waited for, as
// /usr/bin/time reports it) stays small.
TEST_P(SandboxedPlayers, SparseFilesCopiedBackWithinTheDisk) {
    const std::string peak = (directory() / "peak.txt").string();
    wrapper_ = {"/usr/bin/time", "-f", "%M", "-o", peak};
    const JudgeRun sandboxed = play("sparse_files.sh", true, {"--disk", "16"});
    EXPECT_EQ(attempt(), "made 17\n");
    EXPECT_LE(fileBytesUnder(work()), std::uintmax_t{16} * 1024 * 1024);
    EXPECT_EQ(readFile(inWork("sparse0")), std::string(15 * 1024 * 1024, '\0'));
    EXPECT_EQ(linesEqualTo(sandboxed.err,
                           "glimmo sandbox: the copy-back stopped at the disk limit "
                           "(16 MiB); the rest was not copied back"),
              1u)
        << sandboxed.err;
    const long peakKib = std::stol(readFile(peak));
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 64 * 1024) << "KiB";
    // Nothing after the file that would pass the limit comes back: in a
    // sandbox for each turn, that is vystup.txt, and the move is lost; the
    // client of a sandbox for the whole game brings the move out itself.
    EXPECT_NE(
        sandboxed.out.find(GetParam() == SandboxForm::kPerGame ? kOneMovePlayed : kNoMovePlayed),
        std::string::npos)
        << sandboxed.out;
}

// A chain of 1000 directories comes back to 64 levels (paths of at most 64
// components), and the rest is said to be left out.
TEST_P(SandboxedPlayers, DeepChainCopiedBackTo64Levels) {
    const JudgeRun sandboxed = play("deep_chain.sh", true);
    EXPECT_EQ(attempt(), "made 1000\n");
    std::string path = work();
    for (int level = 1; level <= 63; ++level) {
        path += "/d";
        ASSERT_EQ(readFile(path + "/level.txt"), std::to_string(level) + "\n");
    }
    EXPECT_TRUE(fs::is_directory(path + "/d"));
    EXPECT_FALSE(fs::exists(path + "/d/level.txt"));
    EXPECT_FALSE(fs::exists(path + "/d/d"));
    EXPECT_EQ(linesEqualTo(sandboxed.err,
                           "glimmo sandbox: not copied back: what lies deeper than 64 levels"),
              1u)
        << sandboxed.err;
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// Names with an escape sequence, a newline, the byte 0xFF or a tab are not
// copied back, and each is named with those bytes as \xHH; a plain name
// beside them is.
TEST_P(SandboxedPlayers, NamesWithControlBytesNotCopiedBack) {
    const JudgeRun sandboxed = play("bad_names.sh", true);
    EXPECT_EQ(attempt(), "written\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"attempt.txt",
                                               "plain \xc3\xb1"
                                               "ame.txt",
                                               "vstup.txt", "vystup.txt", "zaznam.txt"}));
    EXPECT_EQ(readFile(inWork("plain \xc3\xb1"
                              "ame.txt")),
              "plain\n");
    const std::string said =
        "glimmo sandbox: not copied back (a name with control bytes or "
        "invalid UTF-8): ";
    for (const char* name :
         {"bad\\x1B[31m.txt", "two\\x0Alines.txt", "byte\\xFF.txt", "tab\\x09directory"}) {
        EXPECT_EQ(linesEqualTo(sandboxed.err, said + name), 1u) << name << "\n" << sandboxed.err;
    }
    EXPECT_EQ(sandboxed.err.find("inside.txt"), std::string::npos) << sandboxed.err;
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
}

// A listening Unix socket at `path`, closed when the test ends.
class LocalChannel {
public:
    explicit LocalChannel(const std::string& path)
        : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (socket_ < 0 ||
            ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 8) != 0) {
            throw std::runtime_error("no channel at " + path);
        }
    }
    ~LocalChannel() { ::close(socket_); }
    LocalChannel(const LocalChannel&) = delete;
    LocalChannel& operator=(const LocalChannel&) = delete;

private:
    int socket_;
};

// The environment variable set for the case's length.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The per-game sandbox's control channel lies in a directory under $TMPDIR,
// here one the player is told of. The player looks for it everywhere a
// process could find a way in (other processes' descriptors, through /proc
// and pidfd_getfd; its own; the sockets the system lists, by path and in the
// abstract namespace; socket files; that directory) and reaches nothing; as
// it is, outside any sandbox, it reaches a channel left where it looks.
TEST_P(SandboxedPlayers, ControlChannelOutOfReach) {
    const std::string place = (directory() / "channels").string();
    fs::create_directory(place);
    const ScopedVariable temporary("TMPDIR", place);
    const std::string fair = (directory() / "player/first_scoring.sh").string();
    {
        fs::create_directory(place + "/glimmo-channel-plain");
        const LocalChannel planted(place + "/glimmo-channel-plain/channel");
        play("seek_channel.py", false, {}, {place, fair, "no-walk"});
        EXPECT_NE(attempt().find("connected to channel " + place), std::string::npos) << attempt();
        fs::remove_all(place + "/glimmo-channel-plain");
    }
    const JudgeRun sandboxed = play("seek_channel.py", true, {}, {place, fair, "walk"});
    EXPECT_EQ(attempt(), "nothing\n");
    EXPECT_NE(sandboxed.out.find(kOneMovePlayed), std::string::npos) << sandboxed.out;
    EXPECT_TRUE(fs::is_empty(place)) << "a channel left behind";
}

INSTANTIATE_TEST_SUITE_P(BothForms, SandboxedPlayers,
                         ::testing::Values(SandboxForm::kPerTurn, SandboxForm::kPerGame), formName);

}  // namespace
}  // namespace glimmo::e2e
