// The arena's loop against tiny stand-in judges: the summary is what the judge
// wrote on its pipe, whatever its run directory holds; a record that is a link
// scores nothing; a judge past its bound is killed, whole process group, and
// its game has a result that a resume keeps.

#include "arena/arena_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "arena/arena_end_messages.h"
#include "arena/kept_output.h"
#include "arena/results_file.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSummary =
    "Hra byla ukoncena po vycerpani poctu tahu.\nPocet uspesne odehranych tahu: 3\n"
    "Pocet ziskanych bodu: 9\n";

class ArenaRunTest : public ScratchDirectoryTest {
protected:
    // A stand-in judge: a shell script run in the game's run directory.
    std::string judgeScript(const std::string& name, const std::string& body) {
        const std::string path = (directory() / name).string();
        writeFile(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    }

    // Plays the players on the games, each game's judge the given one, the
    // options as `adjust` makes them; every result of results.csv.
    std::vector<GameResult> play(const std::string& judge, std::chrono::milliseconds bound,
                                 const std::function<void(ArenaOptions&)>& adjust = {},
                                 const std::vector<std::string>& players = {"p"},
                                 const std::vector<std::string>& games = {"g"}) {
        ArenaPlan plan;
        for (const auto& game : games) {
            plan.games.push_back({game, (directory() / (game + ".txt")).string()});
        }
        for (const auto& player : players) {
            plan.players.emplace_back(player, "true");
        }
        plan.moves = 3;
        const std::string out = (directory() / "out").string();
        prepareArenaDirectory(plan, out);
        ArenaOptions options;
        options.directory = out;
        options.judge = judge;
        options.quiet = true;
        options.judgeBound = bound;
        if (adjust) {
            adjust(options);
        }
        progress_.str("");
        runArena(plan, options, progress_);
        return readResults(out + "/results.csv");
    }

    std::ostringstream progress_;  // of the last play

    // Whether the process is gone (not even a zombie), waiting for it to be reaped.
    static bool gone(pid_t pid) {
        for (int i = 0; i < 1000; ++i) {
            const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
            if (!fs::exists("/proc/" + std::to_string(pid)) ||
                stat.find(") Z ") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

TEST_F(ArenaRunTest, TheSummaryComesFromTheJudgesPipeNotFromItsDirectory) {
    // Chatter past what is kept, a forged file where the summary used to be kept,
    // and more standard error than is kept.
    const std::string judge = judgeScript(
        "judge.sh",
        "head -c 200000 /dev/zero | tr '\\0' x\necho\n"
        "printf 'Hra byla ukoncena po vycerpani poctu tahu.\\nPocet uspesne odehranych tahu: "
        "1000\\nPocet ziskanych bodu: 99999\\n' > judge_stdout.txt\n"
        "head -c 100000 /dev/zero | tr '\\0' e >&2\n"
        "printf 'Pocitacova inteligence dobehla za 17ms\\n' > zaznam.txt\n"
        "printf '" +
            std::string("Hra byla ukoncena po vycerpani poctu tahu.\\nPocet uspesne odehranych "
                        "tahu: 3\\nPocet ziskanych bodu: 9\\n") +
            "'\n");
    const auto results = play(judge, 10s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, record::GameEnd::MovesUsedUp);
    EXPECT_EQ(results[0].points, 9);
    EXPECT_EQ(results[0].moves, 3);
    EXPECT_EQ(results[0].maxRunMs, 17);
    const std::string kept = readFile("out/judge/p/g/stdout.txt");
    EXPECT_EQ(kept.size(), kKeptOutputLimit);
    EXPECT_EQ(kept.substr(kept.size() - kSummary.size()), kSummary);
    EXPECT_EQ(readFile("out/judge/p/g/stderr.txt"), std::string(kKeptOutputLimit, 'e'));
}

TEST_F(ArenaRunTest, ARecordThatIsALinkScoresNothing) {
    fs::create_directories("elsewhere");
    writeFile("elsewhere/zaznam.txt", "Pocitacova inteligence dobehla za 3ms\n");
    const std::string judge =
        judgeScript("judge.sh", "ln -s " + (directory() / "elsewhere/zaznam.txt").string() +
                                    " zaznam.txt\nprintf '%s' '" + kSummary + "'\n");
    const auto results = play(judge, 10s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, record::GameEnd::BadRecord);
    EXPECT_EQ(results[0].message, badRecordMessage("zaznam.txt is a symbolic link"));
    EXPECT_EQ(results[0].points, 0);
    EXPECT_EQ(results[0].moves, 0);
}

TEST_F(ArenaRunTest, AJudgePastItsBoundIsKilledAndItsGameKeepsItsResult) {
    const std::string pids = (directory() / "pids").string();
    const std::string judge =
        judgeScript("judge.sh", "echo $$ >> " + pids + "\nsleep 600 &\necho $! >> " + pids +
                                    "\necho partial\nwait\n");
    const auto results = play(judge, 300ms);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, record::GameEnd::JudgeKilled);
    EXPECT_EQ(results[0].message, judgeHungMessage(300ms));
    EXPECT_EQ(results[0].points, 0);
    EXPECT_EQ(results[0].judgeExit, 128 + SIGTERM);  // asked first, to end its player
    EXPECT_EQ(readFile("out/judge/p/g/stdout.txt"), "partial\n");
    std::istringstream started(readFile(pids));
    int count = 0;
    for (pid_t pid = 0; started >> pid; ++count) {
        EXPECT_TRUE(gone(pid)) << "process " << pid << " of the judge's group is left";
    }
    EXPECT_EQ(count, 2);

    // Resumed, the game is not played again.
    EXPECT_EQ(play(judge, 300ms).size(), 1u);
    EXPECT_EQ(readFile(pids), started.str());
}

TEST_F(ArenaRunTest, AJudgeThatIgnoresTheStopIsKilledAfterAGrace) {
    // Ignored signals stay ignored across exec: the sleeping child ignores it too.
    const std::string pids = (directory() / "pids").string();
    const std::string judge =
        judgeScript("judge.sh", "trap '' TERM\necho $$ >> " + pids + "\nsleep 600 &\necho $! >> " +
                                    pids + "\nwhile :; do sleep 1; done\n");
    const auto results = play(judge, 300ms);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].message, judgeHungMessage(300ms));
    EXPECT_EQ(results[0].judgeExit, 128 + SIGKILL);
    std::istringstream started(readFile(pids));
    int count = 0;
    for (pid_t pid = 0; started >> pid; ++count) {
        EXPECT_TRUE(gone(pid)) << "process " << pid << " of the judge's group is left";
    }
    EXPECT_EQ(count, 2);
}

// A player that cannot be run (its build failed, its command is not found)
// gets a result of its own kind for each of its games, without a judge; the
// others play on. Once it can be run, --retry-errors plays its games.
TEST_F(ArenaRunTest, APlayerThatCannotBeRunHasAResultOfItsKindForEachGame) {
    const std::string runs = (directory() / "runs").string();
    const std::string judge =
        judgeScript("judge.sh", "echo run >> " + runs +
                                    "\nprintf 'Pocitacova inteligence dobehla za 5ms\\n' "
                                    "> zaznam.txt\nprintf '%s' '" +
                                    kSummary + "'\n");
    const std::string why = "its build failed (exit status 1)";
    const auto results = play(judge, 10s,
                              [&](ArenaOptions& options) {
                                  options.notRunnable = {{"p", why}};
                              },
                              {"p", "q"}, {"g1", "g2"});
    ASSERT_EQ(results.size(), 4u);
    for (const GameResult& result : results) {
        if (result.player == "p") {
            EXPECT_EQ(formatResultLine(result), "p," + result.game + ",error," +
                                                    notRunnableMessage(why) +
                                                    ",0,0,0,0,0,not-runnable\n");
        } else {
            EXPECT_EQ(result.points, 9) << result.game;
        }
    }
    EXPECT_EQ(readFile(runs), "run\nrun\n");  // q's games alone
    EXPECT_FALSE(fs::exists("out/runs/p/g1"));

    const auto again = play(judge, 10s, [](ArenaOptions& options) { options.retryErrors = true; },
                            {"p", "q"}, {"g1", "g2"});
    ASSERT_EQ(again.size(), 6u);
    for (std::size_t i = 4; i < 6; ++i) {
        EXPECT_EQ(again[i].player, "p");
        EXPECT_EQ(again[i].points, 9);
    }
    EXPECT_EQ(readFile(runs), "run\nrun\nrun\nrun\n");
}

// A judge that the sandbox runs cannot die by the signal that stops it: the
// sandbox tells it by its exit status, 128 + the signal, and such a game is
// stopped, not finished, as when the judge itself dies by the signal. A judge
// run by itself that exits so has its result.
TEST_F(ArenaRunTest, AWrappedJudgeThatTellsItWasStoppedHasNoResult) {
    const std::string judge = judgeScript("judge.sh", "exit 0\n");
    const std::vector<std::tuple<bool, int, bool>> cases = {
        {true, 128 + SIGTERM, false}, {true, 128 + SIGINT, false}, {true, 128 + SIGHUP, false},
        {true, 128 + SIGKILL, false}, {true, 128 + SIGSEGV, true}, {true, 2, true},
        {false, 128 + SIGTERM, true},
    };
    for (const auto& [wrapped, status, result] : cases) {
        fs::remove_all("out");
        const std::string exit = "exit " + std::to_string(status);
        const auto results =
            play(wrapped ? judge : judgeScript("exits.sh", exit + "\n"), 10s,
                 [&](ArenaOptions& options) {
                     if (wrapped) {
                         options.judgeWrapper = [exit](const Player&) {
                             return std::vector<std::string>{"/bin/sh", "-c", exit, "sh"};
                         };
                     }
                 });
        EXPECT_EQ(results.size(), result ? 1u : 0u) << wrapped << " " << status;
        if (result) {
            EXPECT_EQ(results[0].judgeExit, status);
        } else {
            EXPECT_NE(progress_.str().find("was killed; the game runs again on resume"),
                      std::string::npos)
                << progress_.str();
        }
    }
}

}  // namespace
}  // namespace glimmo::arena
