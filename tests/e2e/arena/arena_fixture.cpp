/*
 * Runs the built programs for the arena tests and turns what they leave behind into values that
 * can be compared. SetUp settles the judge command. An arena run then builds its command in
 * layers: glimmoCommand gives the program behind any change of user or emulator, and withJudge
 * adds the arguments and the judge. judge_ and asNobody_ are read as a command is built, so
 * changing them affects later runs only. Comparisons of whole results drop the time fields and
 * sort the lines, because times and the order of finished games can differ between runs.
 */
#include "e2e/arena/arena_fixture.h"
#include "support/numbers_in_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace glimmo::e2e {

std::string withoutRunTimes(const std::string& record) {
    return test_support::replaceNumbers(record, "dobehla za ", "ms", "#");
}

// Walks the line once, with quoted telling whether a comma separates fields or belongs to one. For
// a,"b,""c""",d the fields are a, then b,"c" and then d. The doubled quote is tested before the
// single one, or it would close and reopen the field and be lost. The list starts with one empty
// field, so an empty line gives one field, not none.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Expects the end message, the moves and the points on the first three lines. A message that
// matches neither known ending counts as an error, and so does empty output.
SummaryFields summaryFields(const std::string& judgeOutput) {
    std::istringstream lines(judgeOutput);
    std::string message, moves, points;
    std::getline(lines, message);
    std::getline(lines, moves);
    std::getline(lines, points);
    const std::string end = message == "Hra byla ukoncena po vycerpani poctu tahu." ? "moves"
                            : message.find("platne tahy") != std::string::npos ? "no-valid-move"
                                                                               : "error";
    // Takes what follows the last space, so "Pocet ziskanych bodu: 15" gives "15". Without a space
    // rfind returns npos, npos + 1 wraps to 0, and the whole line is kept.
    return {end, message, moves.substr(moves.rfind(' ') + 1), points.substr(points.rfind(' ') + 1)};
}

namespace fs = std::filesystem;

namespace {

const std::string kSource = GLIMMO_SOURCE_DIR;
constexpr uid_t kNobody = 65534;

// Keeps spaces and shell characters literal. The text must hold no single quote itself, since that
// would end the quoting.
std::string quotedForShell(const std::string& text) { return "'" + text + "'"; }

std::string emulatedCommand(const std::string& program) {
    std::string command;
    for (const auto& word : emulated(program)) {
        if (!command.empty()) {
            command += ' ';
        }
        command += quotedForShell(word);
    }
    return command;
}

}  // namespace

void ArenaTest::SetUp() {
    ScratchDirectoryTest::SetUp();
    judge_ = GLIMMO_JUDGE_PATH;
    if (!std::string(GLIMMO_EMULATOR).empty()) {
        // The judge is handed over as one --judge value, so an emulator and its program are
        // wrapped in a script that can be named by one path. exec makes the judge take the shell's
        // place, and "$@" passes its arguments on unsplit. The chmod is needed because writeFile
        // makes an ordinary file that cannot be executed.
        judge_ = root() + "/judge.sh";
        writeFile(judge_, "#!/bin/sh\nexec " + emulatedCommand(GLIMMO_JUDGE_PATH) + " \"$@\"\n");
        chmod(judge_.c_str(), 0755);
    }
}

bool ArenaTest::runAsNobody() {
    if (geteuid() != 0) {
        return false;
    }
    // Covers what exists at the time of the call, so files that glimmo must own have to be made
    // before it. lchown changes a symbolic link itself and not its target, which may lie outside
    // the directory. The iterator does not visit the root, so that is changed separately.
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
        lchown(entry.path().c_str(), kNobody, kNobody);
    }
    lchown(root().c_str(), kNobody, kNobody);
    asNobody_ = true;
    return true;
}

std::string ArenaTest::whyNoSandbox() const {
    if (!std::string(GLIMMO_EMULATOR).empty()) {
        return "the sandbox is tested with native programs only";
    }
    if (GLIMMO_SANITIZED_PROGRAMS) {
        return "a sanitized player cannot start under the sandbox's memory limit";
    }
    // The probe goes through glimmo(), so it runs as nobody if runAsNobody has already been
    // called. The build settings are checked first, which spares starting a program whose result
    // would not count.
    const auto probe = glimmo({"sandbox", "--", "true"});
    return probe.exitStatus == 0 ? "" : "glimmo sandbox cannot run here: " + probe.err;
}

std::vector<std::string> ArenaTest::glimmoCommand() const {
    std::vector<std::string> command;
    if (asNobody_) {
        const std::string id = std::to_string(kNobody);
        // Only the started program changes user; the test process stays root and can still read
        // and remove the files. Clearing the groups matters because root's supplementary groups
        // would otherwise be kept.
        command = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    const auto program = emulated(GLIMMO_PATH);
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

std::vector<std::string> ArenaTest::withJudge(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = glimmoCommand();
    command.push_back("arena");
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--judge", judge_});
    return command;
}

ProgramResult ArenaTest::arena(const std::vector<std::string>& arguments) const {
    return runToEnd(withJudge(arguments), root());
}

ProgramResult ArenaTest::glimmo(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = glimmoCommand();
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runToEnd(command, root());
}

pid_t ArenaTest::startArena(const std::vector<std::string>& arguments,
                            const std::string& name) const {
    return startProgram(withJudge(arguments), root(), root() + "/" + name + ".out",
                        root() + "/" + name + ".err");
}

std::string ArenaTest::greedyPlayer() { return emulatedCommand(GLIMMO_GREEDY_PLAYER_PATH); }

std::string ArenaTest::firstScoringPlayer() {
    return "sh " + quotedForShell(kSource + "/examples/players/first_scoring.sh");
}

// The script's path is quoted but the arguments are not, so the shell splits them: "snoop x.sh"
// reaches the script as two arguments.
std::string ArenaTest::testPlayer(const std::string& script, const std::string& arguments) {
    const std::string directory =
        script == "slow.sh" ? "/tests/e2e/players/" : "/tests/e2e/arena/players/";
    return "sh " + quotedForShell(kSource + directory + script) +
           (arguments.empty() ? "" : " " + arguments);
}

std::string ArenaTest::gamesDirectory(const std::vector<std::string>& files) const {
    const fs::path games = fs::path(root()) / "games";
    fs::create_directories(games);
    for (const auto& file : files) {
        fs::path source = fs::path(kSource) / "examples/games" / file;
        // The examples are searched first, so a file there hides one of the same name among the
        // test games. A name found in neither place makes copy_file throw. Overwriting lets a test
        // ask for the same file twice.
        if (!fs::exists(source)) {
            source = fs::path(kSource) / "tests/e2e/games" / file;
        }
        fs::copy_file(source, games / file, fs::copy_options::overwrite_existing);
    }
    return games.string();
}

namespace {

// The line without max_run_ms and wall_ms, the two fields before judge_exit
// and kind.
std::string withoutTimes(const std::string& line) {
    // Counts commas from the right, because a quoted message earlier in the line may hold commas
    // of its own. For a line ending in ",15,12,340,0,moves" the four searches stop before moves,
    // 0, 340 and 12, and the result ends in ",15,0,moves". Each search starts one place left of
    // the comma just found, or it would find that one again.
    const auto kindComma = line.rfind(',');
    const auto exitComma = line.rfind(',', kindComma - 1);
    const auto wallComma = line.rfind(',', exitComma - 1);
    const auto runComma = line.rfind(',', wallComma - 1);
    return line.substr(0, runComma) + line.substr(exitComma);
}

// The result lines of results.csv, in the file's order.
std::vector<std::string> resultLines(const std::string& arenaDirectory) {
    std::istringstream in(test_support::readFile(arenaDirectory + "/results.csv"));
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> ArenaTest::resultsWithoutTimes(const std::string& arenaDirectory) {
    std::vector<std::string> lines;
    for (const auto& line : resultLines(arenaDirectory)) {
        lines.push_back(withoutTimes(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> ArenaTest::standingResultsWithoutTimes(const std::string& arenaDirectory) {
    std::map<std::string, std::string> standing;  // by "player,game"
    for (const auto& line : resultLines(arenaDirectory)) {
        // The key runs up to the second comma, so player and game names must hold no commas.
        // Assignment replaces an earlier line with the same key, and as the lines come in file
        // order, the last one stands.
        standing[line.substr(0, line.find(',', line.find(',') + 1))] = withoutTimes(line);
    }
    std::vector<std::string> lines;
    for (const auto& [pair, line] : standing) {
        lines.push_back(line);
    }
    // The map is ordered by its keys; sorting the lines themselves gives the same order as
    // resultsWithoutTimes, so the two lists can be compared directly.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> ArenaTest::linesAddedTo(const std::string& arenaDirectory,
                                                 const std::string& before) {
    const std::string now = test_support::readFile(arenaDirectory + "/results.csv");
    EXPECT_EQ(now.substr(0, before.size()), before)
        << "a line of " << arenaDirectory << "/results.csv was lost or changed";
    std::vector<std::string> lines;
    std::size_t start = before.size();
    // Reading starts right after the old text, which should therefore end with a line end. With
    // "h\na\n" before and "h\na\nb\nc\n" now, start is 4 and the result is b and c. A last line
    // without its line end is left out. If the file has become shorter than before, find returns
    // npos at once and the list is empty.
    for (std::size_t end; (end = now.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(now.substr(start, end - start));
    }
    return lines;
}

std::vector<std::string> ArenaTest::snapshot(const std::string& directory) {
    std::vector<std::string> entries;
    // A missing directory gives an empty list, so a snapshot can also show that a run did not
    // create it.
    if (!fs::exists(directory)) {
        return entries;
    }
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        entries.push_back(entry.path().string() + "\n" +
                          (entry.is_regular_file() ? test_support::readFile(entry.path())
                                                   : std::string("<dir>")));
    }
    // The iterator's order is unspecified, so two snapshots of the same files could differ without
    // sorting.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace glimmo::e2e
