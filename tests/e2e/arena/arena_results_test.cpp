// The arena's results against the judge run by hand on the same games, the
// report's counts of each way a game ends, resuming, and shards merged.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/arena/arena_fixture.h"
#include "support/numbers_in_text.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// Plays a set of players that end their games in different ways, and compares the arena's result
// lines and records with those of the judge started directly. Further tests damage or cut
// results.csv and start the same arena again, or split it into shards, and expect the same results
// as from one whole run. Measured times differ from run to run, so they are taken out or masked
// before lines are compared. Within a test the steps build on the directories left by earlier
// ones, so their order matters.
struct PlayerCase {
    std::string name;
    std::string command;
};

// One player for each way a game can end.
std::vector<PlayerCase> everyEnding() {
    // The names come back in run directories, result lines and report lookups below, so a renamed
    // player has to be renamed there too.
    return {
        {"first", ArenaTest::firstScoringPlayer()},
        {"greedy", ArenaTest::greedyPlayer()},
        {"silent", ArenaTest::testPlayer("silent.sh")},
        {"garbage", ArenaTest::testPlayer("answer.sh", "hello")},
        {"same-cell", ArenaTest::testPlayer("answer.sh", "1 1 1 1")},
        {"cascade", ArenaTest::testPlayer("answer.sh", "3 8 4 8")},
        {"slow", ArenaTest::testPlayer("slow.sh", "6")},
    };
}

// The endless cascade costs seconds of a sanitized or emulated judge.
const std::vector<std::string> kGames =
    GLIMMO_ARENA_SLOW_PROGRAMS
        ? std::vector<std::string>{"alternating.txt", "example.txt"}
        : std::vector<std::string>{"alternating.txt", "endless_cascade.txt", "example.txt"};
// Text, not a number, because it goes unchanged into the command lines of both the arena and the
// judge.
constexpr const char* kMoves = "5";

// The kind of ending that the judge's end message tells, by a piece of the
// message: the endings these players reach.
std::string expectedKind(const SummaryFields& fields) {
    // Only an error needs its message read. Of the other ends, "moves" means that the moves were
    // used up, and whatever else is left counts as no valid move.
    if (fields.end != "error") {
        return fields.end == "moves" ? "moves-used-up" : "no-valid-move";
    }
    // Pieces are tried from the top and the first one found decides. Two different messages lead
    // to bad-move-line; a message with none of the pieces falls through to other-error.
    const std::pair<std::string, std::string> kinds[] = {
        {"trvalo dele nez", "time-limit"},
        {"vystup.txt, zvoleny prikaz ho nevytvoril", "missing-output"},
        {"adek s popisem tahu", "bad-move-line"},
        {"Popis tahu obsahuje neplatnou", "bad-move-line"},
        {"nevytvori zadnou", "scored-nothing"},
        {"neskoncilo ani po", "endless-cascade"},
    };
    for (const auto& [piece, kind] : kinds) {
        if (fields.message.find(piece) != std::string::npos) {
            return kind;
        }
    }
    return "other-error";
}

// What the judge's closing summary says, as a result line without the times.
std::string expectedLine(const std::string& player, const std::string& game,
                         const std::string& output) {
    const SummaryFields fields = summaryFields(output);
    // A message is quoted only when it holds a comma, as in "a,b"; without one it stands bare. The
    // comparison is of whole lines, so the quotes have to agree too.
    const std::string quoted =
        fields.message.find(',') != std::string::npos ? '"' + fields.message + '"' : fields.message;
    // The 0 is a constant, so no measured time enters the comparison.
    return player + "," + game + "," + fields.end + "," + quoted + "," + fields.moves + "," +
           fields.points + ",0," + expectedKind(fields);
}

// The result lines with the time of a run over the limit written as #.
std::vector<std::string> withoutOverTimes(std::vector<std::string> lines) {
    for (auto& line : lines) {
        // A program stopped at the limit is reported with its measured milliseconds, which differ
        // between the arena's run and the one by hand. Both sides go through here, so only that
        // number is left out of the comparison.
        line = test_support::replaceNumbers(line, "vterin: ", "ms!", "#");
    }
    return lines;
}

// The value of one column of one player's line in a report CSV.
std::string reportValue(const std::string& csv, const std::string& player,
                        const std::string& column) {
    // The first line gives the column names, and a name's position there is the position of its
    // value in the player's line. Lines are cut at each comma without regard to quotes, so this
    // suits reports whose fields hold no commas.
    std::istringstream lines(csv);
    std::string header, line;
    std::getline(lines, header);
    std::vector<std::string> names;
    std::istringstream headerFields(header);
    for (std::string name; std::getline(headerFields, name, ',');) {
        names.push_back(name);
    }
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream lineFields(line);
        for (std::string field; std::getline(lineFields, field, ',');) {
            fields.push_back(field);
        }
        // The player is the second column, after the rank. The size check skips lines too short to
        // have one.
        if (fields.size() > 1 && fields[1] == player) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == column) {
                    // A line with fewer fields than the header throws here rather than reading
                    // past the end.
                    return fields.at(i);
                }
            }
        }
    }
    // No count looks like this, so a comparison with an expected number fails and shows that the
    // player or column was not found.
    return "<none>";
}

class ArenaResultsTest : public ArenaTest {
protected:
    // An arena of two players on three games of four moves.
    std::vector<std::string> twoPlayersOnThreeGames() const {
        // Two players on three games make six results, a number the tests below rely on. Callers
        // keep the returned arguments and use the same ones for a resume.
        const std::string games = gamesDirectory({"example.txt", "long.txt", "cascade.txt"});
        return {"--games",
                games,
                "--moves",
                "4",
                "--quiet",
                "--player",
                "first=" + firstScoringPlayer(),
                "--player",
                "greedy=" + greedyPlayer()};
    }
};

// The later stages alter the files of the arena played first: one record, then one result line.
// Whatever needs them intact, such as the comparison and the audit without failures, has to come
// before.
TEST_F(ArenaResultsTest, ResultsEqualTheJudgeRunByHandForEveryWayAGameEnds) {
    const std::string games = gamesDirectory(kGames);
    std::vector<std::string> arguments = {"--games", games, "--moves", kMoves,
                                          "-j",      "4",   "--quiet"};
    for (const auto& player : everyEnding()) {
        arguments.insert(arguments.end(), {"--player", player.name + "=" + player.command});
    }
    // Started in the background, so that the games by hand can run beside it and the slow players
    // cost their time only once.
    const pid_t arenaPid = startArena(arguments);

    // The same games by hand, at the same time.
    std::map<std::string, pid_t> byHand;
    for (const auto& player : everyEnding()) {
        for (const auto& game : kGames) {
            const std::string name = fs::path(game).stem().string();
            // The judge leaves zaznam.txt in its working directory, so each game by hand gets a
            // directory of its own; in a shared one the records would overwrite each other.
            const fs::path hand = fs::path(root()) / "hand" / player.name / name;
            fs::create_directories(hand);
            std::vector<std::string> command = {judge(), games + "/" + game, kMoves,
                                                player.command};
            // The key has the form "first,example" and is cut again at its first comma below, so a
            // player's name must not hold one.
            byHand[player.name + "," + name] = startProgram(
                command, hand.string(), (hand / "out").string(), (hand / "err").string());
        }
    }
    ASSERT_EQ(waitForProgram(arenaPid), 0) << readFile(root() + "/arena.err");
    std::vector<std::string> expected;
    for (const auto& [key, pid] : byHand) {
        // The judge is expected to exit with 0 even when the player fails; how the game ended is
        // told by its summary, not by the status.
        ASSERT_EQ(waitForProgram(pid), 0) << key;
        const std::string player = key.substr(0, key.find(','));
        const std::string game = key.substr(key.find(',') + 1);
        const fs::path hand = fs::path(root()) / "hand" / player / game;
        expected.push_back(expectedLine(player, game, readFile((hand / "out").string())));
        // The records must agree as well, not just the summary, once the run times are taken out.
        EXPECT_EQ(withoutRunTimes(readFile((hand / "zaznam.txt").string())),
                  withoutRunTimes(
                      readFile(root() + "/arena-out/runs/" + player + "/" + game + "/zaznam.txt")))
            << key;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(withoutOverTimes(resultsWithoutTimes(root() + "/arena-out")),
              withoutOverTimes(expected));

    const auto report = glimmo({"arena", "report", "arena-out", "--format", "csv"});
    ASSERT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_EQ(
        report.out.rfind(
            "rank,player,games,mean_points,median_points,min_points,max_points,mean_moves,", 0),
        0u)
        << report.out;
    // These players end every game in the same way, so the count in their column equals the number
    // of games.
    const std::vector<std::pair<std::string, std::string>> counted = {
        {"silent", "missing_output"},
        {"garbage", "bad_move_line"},
        {"same-cell", "scored_nothing"},
        {"slow", "time_limit"}};
    for (const auto& [player, column] : counted) {
        EXPECT_EQ(reportValue(report.out, player, column), std::to_string(kGames.size())) << player;
        EXPECT_EQ(reportValue(report.out, player, "games"), std::to_string(kGames.size()))
            << player;
    }
    // With slow programs the endless cascade game is not in kGames, so nothing is there to count.
    EXPECT_EQ(reportValue(report.out, "cascade", "endless_cascade"),
              GLIMMO_ARENA_SLOW_PROGRAMS ? "0" : "1");
    EXPECT_EQ(reportValue(report.out, "silent", "mean_points"), "0.00");
    EXPECT_NE(reportValue(report.out, "greedy", "max_points"), "0");

    // Every record audits clean; a record changed afterwards is counted.
    const auto audited = glimmo({"arena", "report", "arena-out", "--audit", "--format", "csv"});
    ASSERT_EQ(audited.exitStatus, 0) << audited.err;
    for (const auto& player : everyEnding()) {
        EXPECT_EQ(reportValue(audited.out, player.name, "audit_failures"), "0") << audited.err;
    }
    // The game alternating is in both versions of kGames, so this record exists in either build.
    const std::string record = root() + "/arena-out/runs/greedy/alternating/zaznam.txt";
    std::string changed = readFile(record);
    // The searched text is 8 characters long, so this overwrites the first character after its
    // last occurrence: "celkem: 12" would become "celkem: 72". The change shows only if that
    // character was not a 7 before.
    changed[changed.rfind("celkem: ") + 8] = '7';
    writeFile(record, changed);
    const auto tampered = glimmo({"arena", "report", "arena-out", "--audit", "--format", "csv"});
    EXPECT_EQ(reportValue(tampered.out, "greedy", "audit_failures"), "1");
    EXPECT_EQ(reportValue(tampered.out, "first", "audit_failures"), "0");
    EXPECT_NE(tampered.err.find("audit: greedy/alternating: "), std::string::npos) << tampered.err;

    // The longest run is told by the record alone: a forged max_run_ms differs.
    const std::string resultsPath = root() + "/arena-out/results.csv";
    std::string results = readFile(resultsPath);
    // The leading newline ties the match to the start of a line, and the 1 added steps over it.
    const std::size_t row = results.find("\nfirst,alternating,") + 1;
    const std::size_t rowEnd = results.find('\n', row);
    std::vector<std::string> fields;
    // A comma beyond the row, or none at all, is clipped to the row's end. For a row "a,b" ending
    // at 3, the cuts are 1 and 3, and the next start, 4, ends the loop. Because of the <=, an
    // empty last field would be kept too.
    for (std::size_t at = row; at <= rowEnd;) {
        const std::size_t cut = std::min(results.find(',', at), rowEnd);
        fields.push_back(results.substr(at, cut - at));
        at = cut + 1;
    }
    // Ten fields also show that this row's message holds no comma, which the plain cutting could
    // not handle; otherwise index 6 below would be another column.
    ASSERT_EQ(fields.size(), 10u) << results.substr(row, rowEnd - row);
    fields[6] = "4999";
    std::string forged;
    for (const std::string& field : fields) {
        forged += (forged.empty() ? "" : ",") + field;
    }
    // The row's newline lies outside the replaced range, so the next line stays separate.
    writeFile(resultsPath, results.replace(row, rowEnd - row, forged));
    const auto forgedReport =
        glimmo({"arena", "report", "arena-out", "--audit", "--format", "csv"});
    // greedy's changed record is still in place, so it is the checks on first below that tie the
    // failure to the forged row.
    EXPECT_EQ(forgedReport.exitStatus, 1);
    EXPECT_EQ(reportValue(forgedReport.out, "first", "audit_failures"), "1");
    EXPECT_NE(forgedReport.err.find("audit: first/alternating: max_run_ms is 4999"),
              std::string::npos)
        << forgedReport.err;
}

// Relies on marker files: a game that runs again starts in an emptied directory and loses its
// marker, while a finished game keeps it.
TEST_F(ArenaResultsTest, ResumeRunsOnlyGamesWithoutAResultAndDropsATornLine) {
    const std::vector<std::string> arguments = twoPlayersOnThreeGames();
    ASSERT_EQ(arena(arguments).exitStatus, 0);
    const auto whole = resultsWithoutTimes(root() + "/arena-out");
    ASSERT_EQ(whole.size(), 6u);

    // The last two results lost, and half a line left by a crash.
    const std::string results = readFile(root() + "/arena-out/results.csv");
    std::string kept = results;
    for (int i = 0; i < 2; ++i) {
        // The search starts before the final newline, so it finds the end of the line before. In
        // "h\na\nb\n" it starts at 4 and finds 3, and erasing from 4 leaves "h\na\n". Two rounds
        // remove two lines.
        kept.erase(kept.rfind('\n', kept.size() - 2) + 1);
    }
    const std::string lost = results.substr(kept.size());
    // A third of two lines of similar length ends within the first: two of 60 characters leave 40,
    // with no newline after them.
    writeFile(root() + "/arena-out/results.csv", kept + lost.substr(0, lost.size() / 3));
    // The markers go in before the resume and into the finished runs as well as the lost ones, so
    // that both outcomes can be told apart.
    for (const auto& entry : fs::directory_iterator(root() + "/arena-out/runs/greedy")) {
        writeFile((entry.path() / "marker").string(), "");
    }
    for (const auto& entry : fs::directory_iterator(root() + "/arena-out/runs/first")) {
        writeFile((entry.path() / "marker").string(), "");
    }

    ASSERT_EQ(arena(arguments).exitStatus, 0);
    // Equality also shows that the torn piece is gone and that no game was entered twice.
    EXPECT_EQ(resultsWithoutTimes(root() + "/arena-out"), whole);
    // Finished games were left alone; the two run again from emptied directories.
    int rerun = 0;
    for (const auto& line : whole) {
        const std::string player = line.substr(0, line.find(','));
        // Cuts the first two fields off a line: "first,example,moves" gives the player first and
        // the game example.
        const std::string rest = line.substr(line.find(',') + 1);
        const std::string game = rest.substr(0, rest.find(','));
        const bool markerGone =
            !fs::exists(root() + "/arena-out/runs/" + player + "/" + game + "/marker");
        rerun += markerGone ? 1 : 0;
        // The comma after the game keeps a name from matching a longer one that begins with it.
        EXPECT_EQ(markerGone, lost.find(player + "," + game + ",") != std::string::npos) << line;
    }
    EXPECT_EQ(rerun, 2);

    // A third start finds everything done.
    const auto again = arena(arguments);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(resultsWithoutTimes(root() + "/arena-out"), whole);
}

// An arena whose results.csv was begun before the kind column: a resume reads
// it, appends its games without the column, and reports them as before.
TEST_F(ArenaResultsTest, AnArenaBegunWithoutTheKindColumnGoesOnWithoutIt) {
    const std::vector<std::string> arguments = twoPlayersOnThreeGames();
    ASSERT_EQ(arena(arguments).exitStatus, 0);
    // The report's csv without its column of longest runs, which the runs' times tell.
    const auto report = [this] {
        std::istringstream lines(glimmo({"arena", "report", "arena-out", "--format", "csv"}).out);
        std::string shown;
        // Kept outside the loop over lines: the header sets it, and the rows after it leave out
        // the same position.
        std::size_t skipped = std::string::npos;
        for (std::string line; std::getline(lines, line);) {
            const auto fields = csvFields(line);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                skipped = fields[i] == "max_run_ms" ? i : skipped;
                shown += i == skipped ? "" : fields[i] + ",";
            }
            shown += "\n";
        }
        return shown;
    };
    // Taken while results.csv still has its last column, as the measure for the report after the
    // resume.
    const std::string before = report();
    // Each line without its last field, the last two lines lost.
    std::istringstream lines(readFile(root() + "/arena-out/results.csv"));
    std::vector<std::string> older;
    for (std::string line; std::getline(lines, line);) {
        // The kind is the last field and holds no comma, so cutting at the last comma is right
        // even when a quoted message has commas of its own. The header loses its name in the same
        // way.
        older.push_back(line.substr(0, line.rfind(',')) + "\n");
    }
    // The header and six results.
    ASSERT_EQ(older.size(), 7u);
    std::string kept;
    // Keeps the header and the first four results, leaving two games to play.
    for (std::size_t i = 0; i + 2 < older.size(); ++i) {
        kept += older[i];
    }
    writeFile(root() + "/arena-out/results.csv", kept);

    ASSERT_EQ(arena(arguments).exitStatus, 0);
    const std::string resumed = readFile(root() + "/arena-out/results.csv");
    // The resume may only append; what was there before stays the same to the byte.
    EXPECT_EQ(resumed.substr(0, kept.size()), kept);
    std::istringstream added(resumed.substr(kept.size()));
    std::size_t count = 0;
    for (std::string line; std::getline(added, line); ++count) {
        // Nine fields, without the kind; the end's message holds a comma when
        // no valid move is left.
        EXPECT_EQ(csvFields(line).size(), 9u) << line;
    }
    EXPECT_EQ(count, 2u);
    // The lines no longer hold a kind, so the report has to get the same counts from the fields
    // that are left.
    EXPECT_EQ(report(), before);
}

// The whole arena and its four shards are played separately from the same arguments, so everything
// but the measured times must agree.
TEST_F(ArenaResultsTest, ShardsTogetherAreTheWholeArena) {
    const std::vector<std::string> arguments = twoPlayersOnThreeGames();
    auto withOut = [&](const std::string& out, const std::string& shard) {
        // Works on a copy, so the options of one shard do not pile up in the next.
        auto all = arguments;
        all.insert(all.end(), {"--out", out});
        if (!shard.empty()) {
            all.insert(all.end(), {"--shard", shard});
        }
        return all;
    };
    ASSERT_EQ(arena(withOut("whole", "")).exitStatus, 0);
    std::vector<std::string> merged;
    for (int k = 0; k < 4; ++k) {  // more shards than some can fill
        const std::string out = "shard-" + std::to_string(k);
        ASSERT_EQ(arena(withOut(out, std::to_string(k) + "/4")).exitStatus, 0);
        for (const auto& line : resultsWithoutTimes(out)) {
            merged.push_back(line);
        }
    }
    // The lines were gathered shard by shard, so they need sorting before they can equal those of
    // the whole arena.
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, resultsWithoutTimes("whole"));

    const auto mergedReport =
        glimmo({"arena", "report", "shard-0", "shard-1", "shard-2", "shard-3", "--format", "json"});
    const auto wholeReport = glimmo({"arena", "report", "whole", "--format", "json"});
    ASSERT_EQ(mergedReport.exitStatus, 0) << mergedReport.err;
    // The longest run is measured anew in each arena, so its number is masked on both sides.
    EXPECT_EQ(test_support::replaceNumbers(mergedReport.out, "\"max_run_ms\": ", "", "#"),
              test_support::replaceNumbers(wholeReport.out, "\"max_run_ms\": ", "", "#"));
    // With the four shards given, no result is missing and nothing is noted on standard error,
    // unlike the single shard below.
    EXPECT_EQ(mergedReport.err, "");

    // The whole arena already holds the games of this shard. Counting them twice would distort the
    // report, so it is refused.
    const auto twice = glimmo({"arena", "report", "whole", "shard-1"});
    EXPECT_EQ(twice.exitStatus, 2);
    EXPECT_NE(twice.err.find("found twice"), std::string::npos) << twice.err;
    // A single shard is still reported with status 0; the games without a result are only
    // mentioned on standard error.
    const auto partial = glimmo({"arena", "report", "shard-1"});
    EXPECT_EQ(partial.exitStatus, 0);
    EXPECT_NE(partial.err.find("have no result yet"), std::string::npos) << partial.err;
}

}  // namespace
}  // namespace glimmo::e2e
