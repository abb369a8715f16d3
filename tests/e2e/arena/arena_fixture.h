#pragma once

// Each test runs the built glimmo arena in a scratch directory of its own,
// against the built judge and real player programs.

#include <sys/types.h>

#include <string>
#include <vector>

#include "e2e/arena/arena_process.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {

// The judge's closing summary as the arena's results keep it: the end
// ("moves", "no-valid-move" or "error"), the end message, moves and points
// (as their digits).
struct SummaryFields {
    std::string end;
    std::string message;
    std::string moves;
    std::string points;
};
SummaryFields summaryFields(const std::string& judgeOutput);

// The fields of one line of a csv file, unquoted (a quoted field may hold
// commas and doubled quotes).
std::vector<std::string> csvFields(const std::string& line);

// A record with the players' run times written as #, for comparing records of
// runs that took different times.
std::string withoutRunTimes(const std::string& record);

class ArenaTest : public ScratchDirectoryTest {
public:
    // Player commands.
    static std::string greedyPlayer();
    static std::string firstScoringPlayer();
    static std::string testPlayer(const std::string& script, const std::string& arguments = "");

protected:
    void SetUp() override;

    std::string root() const { return directory().string(); }

    // `glimmo arena ARGS... --judge JUDGE` (no progress) run to its end in the
    // scratch directory.
    ProgramResult arena(const std::vector<std::string>& arguments) const;
    // `glimmo ARGS...` run to its end.
    ProgramResult glimmo(const std::vector<std::string>& arguments) const;
    // The same arena started in the background; its output goes to
    // NAME.out/err (arena.out/err by default).
    pid_t startArena(const std::vector<std::string>& arguments,
                     const std::string& name = "arena") const;

    // The judge command, as the arena is to run it.
    const std::string& judge() const { return judge_; }
    // Another program in the judge's place for the arena runs that follow.
    void useJudge(const std::string& judge) { judge_ = judge; }
    // From here on the scratch directory is nobody's and glimmo runs as nobody.
    // False (nothing changed) where this test does not run as root.
    bool runAsNobody();
    // Why glimmo sandbox cannot be tested here; "" when it can. It is tested
    // with native, unsanitized programs only (the sandbox runs the machine's
    // own programs, and AddressSanitizer reserves terabytes of address space
    // for its shadow memory, which no sandbox memory limit lets a player do).
    std::string whyNoSandbox() const;
    // Copies the named game files (of examples/games or tests/e2e/games) into
    // the directory `games` and returns its path.
    std::string gamesDirectory(const std::vector<std::string>& files) const;

    // results.csv of an arena directory, its lines sorted, without the header
    // and without the two times (max_run_ms, wall_ms).
    static std::vector<std::string> resultsWithoutTimes(const std::string& arenaDirectory);
    // The same of the results that stand: of a game of a player played more
    // than once, the last.
    static std::vector<std::string> standingResultsWithoutTimes(const std::string& arenaDirectory);

    // The lines of the directory's results.csv past `before`, which must be its
    // beginning, unchanged: no line written before is lost or changed.
    static std::vector<std::string> linesAddedTo(const std::string& arenaDirectory,
                                                 const std::string& before);

    // Every file under the directory with its content, to tell that nothing changed.
    static std::vector<std::string> snapshot(const std::string& directory);

private:
    std::vector<std::string> withJudge(const std::vector<std::string>& arguments) const;
    // glimmo's command, as nobody when asked.
    std::vector<std::string> glimmoCommand() const;
    std::string judge_;
    bool asNobody_ = false;
};

}  // namespace glimmo::e2e
