// The built glimmo_judge against real player programs: every case runs in a
// fresh scratch directory and compares the exit status, both standard streams,
// zaznam.txt, vstup.txt and any further file byte for byte. A run time that the
// judge measured is written as # in the expectations.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/judge_process.h"
#include "support/numbers_in_text.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the judge as a child process once per entry of a case table and compares what it leaves
// behind with text assembled here. Small builders compose the record, the player's input and the
// summary from boards and numbers, and case helpers wrap them for groups of cases that differ in a
// few inputs. The test body prepares the directory, fills in the path placeholders, runs the judge
// and masks run times before comparing. The masked figures are collected on the way and held
// against the case's lower bound at the end.
const std::string kPlayers = std::string(GLIMMO_E2E_DIR) + "/players";
const std::string kGames = std::string(GLIMMO_E2E_DIR) + "/games";
// The bundled example players, played through the judge as any player is.
const std::string kExamplePlayers = std::string(GLIMMO_E2E_DIR) + "/../../examples/players";

// ---- expected texts -------------------------------------------------------

// Eight rows of eight digits separated by spaces, as CR LF lines.
std::string boardText(const std::string& rows) {
    // A board constant has 71 characters, eight rows of 8 and seven spaces. Steps of 9 start rows
    // at 0, 9 and so on up to 63, and the next start, 72, ends the loop.
    std::string text;
    for (std::size_t start = 0; start < rows.size(); start += 9) {
        text += rows.substr(start, 8) + "\r\n";
    }
    return text;
}

// The text of vstup.txt: the moves left, this one included, on a line of its own, then the board.
// As the file is rewritten for each turn, a case expects that of the last turn reached.
std::string playerInput(std::int64_t remaining, const std::string& rows) {
    return std::to_string(remaining) + "\r\n" + boardText(rows);
}

// How a turn opens in zaznam.txt. The board is the one before the move, the same as the player
// gets, and only the words before the count differ from playerInput.
std::string turnHeader(std::int64_t remaining, const std::string& rows) {
    return "Pocet tahu do konce hry: " + std::to_string(remaining) + "\r\n" + boardText(rows);
}

// The # is what maskRunTimes puts in place of the measured figure, so the comparison holds on fast
// and slow machines.
const std::string kRunTime = "Pocitacova inteligence dobehla za #ms\r\n";

// Written once an answer has been read as a move, even if the move then fails. A turn that scores
// nothing or cascades without end therefore stops after this line, while an unreadable answer
// leaves it out.
std::string moveEntry(const std::string& move) {
    return "Pocitacova inteligence vratila nasledujici tah: " + move + "\r\n";
}

// The total includes this move: the second turn of an alternating game has 3 points for the move
// and 6 in all.
std::string pointsEntry(int movePoints, int total) {
    return "Pocet bodu za zvoleny tah: " + std::to_string(movePoints) +
           ", pocet bodu celkem: " + std::to_string(total) + "\r\n";
}

// Only a turn that succeeded has all four parts. Failing turns are built from the single parts, up
// to the one the judge got to.
std::string fullTurn(std::int64_t remaining, const std::string& rows, const std::string& move,
                     int movePoints, int total) {
    return turnHeader(remaining, rows) + kRunTime + moveEntry(move) +
           pointsEntry(movePoints, total);
}

// First line of the summary when the game ends in the ordinary way. If the last move also leaves
// no valid move, this text wins over the next, as last_move_leaves_no_valid_move shows.
const std::string kMovesUsedUp = "Hra byla ukoncena po vycerpani poctu tahu.";
const std::string kNoValidMove = "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.";

// Goes to the summary on standard output only. The record simply stops, so cases with a failure
// expect no trace of the message there.
std::string failure(const std::string& message) {
    return "Hra byla ukoncena z duvodu chyby: " + message;
}

// Plain line feeds, unlike the CR LF of the record. A failed turn isn't counted among the moves:
// the worked example plays two turns, fails in the second and reports 1 move and 6 points.
std::string summary(const std::string& endMessage, int moves, int points) {
    return endMessage + "\nPocet uspesne odehranych tahu: " + std::to_string(moves) +
           "\nPocet ziskanych bodu: " + std::to_string(points) + "\n";
}

// Ends with a line feed, while the move count message below has none. Both are compared byte for
// byte with standard error.
const std::string kUsage = "Pouziti: glimmo_judge soubor_plochy pocet_tahu prikaz ke spusteni\n";
const std::string kBadMoveCount = "Zadany pocet tahu nelze prevest na cislo!";
// Expected as well when something other than a regular file, such as a named pipe or a link, lies
// at that name.
const std::string kNoAnswer = "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!";
const std::string kNotFourNumbers = "Radek s popisem tahu neobsahuje 4 kladna cisla!";

// Boards of the games under games/, rows from the top.
const std::string kWorkedStart =
    "12341234 23412341 34166412 41234123 12341234 23512341 34523412 41254123";
// The board after the move "3 8 4 8". It brings the 5 of column 4 in the bottom row under the two
// 5s of column 3, for 3 points. Column 3 falls, a refilled 6 lands beside the two 6s of row 3, and
// that second wave gives 3 more. Hence the 6 points of the worked example.
const std::string kWorkedAfter =
    "12312234 23441341 34512412 41334123 12441234 23112341 34223412 41324123";
// Exchanging the two left cells of the top row makes a triple in columns 2 to
// 4, whose refill columns turn the top row into the other of these two.
const std::string kAlternatingA =
    "12116543 34563456 45634563 56345634 63456345 34563456 45634563 56345634";
// From the first board, 1211 becomes 2111, the three 1s go and 1, 2, 2 come in, giving 2122. From
// this one, 2122 becomes 1222, the three 2s go and 2, 1, 1 come in, giving 1211 again. Only the
// top row changes, so the game can go on for any number of moves.
const std::string kAlternatingB =
    "21226543 34563456 45634563 56345634 63456345 34563456 45634563 56345634";
// The same exchange leaves the board without a valid move.
const std::string kLastExchange =
    "21221234 23412341 34123412 41234123 12341234 23412341 34123412 41234123";
// Scores with a vertical exchange, "1 1 1 2": the 2 below the top left cell moves up and makes 222
// in columns 1 to 3.
const std::string kDescribedStart =
    "12241234 23412341 34123412 41234123 12341234 23412341 34123412 41234123";

// The complete turns of an alternating game of `moves` moves, all played.
std::string alternatingRecord(int turns, int moves) {
    // turns may be smaller than moves for a game that breaks off. alternatingRecord(1, 3) is one
    // turn with 3 moves left, and a caller appends the unfinished second turn itself.
    std::string record;
    for (int turn = 1; turn <= turns; ++turn) {
        // Odd turns start from the first board and even ones from the second. In a game of 60
        // moves, turn 60 shows 1 move left, the second board and a total of 180.
        record += fullTurn(moves - turn + 1, turn % 2 == 1 ? kAlternatingA : kAlternatingB,
                           "1 1 2 1", 3, 3 * turn);
    }
    return record;
}

// ---- the case table ---------------------------------------------------------

// A class with constructors rather than an aggregate: GCC 12 at -O3 takes the
// unset expectations of the designated-initialiser cases below for uninitialised
// strings (-Wmaybe-uninitialized) when they are aggregates.
struct FileExpectation {
    // Absent and a Content of "" are different claims: the first wants no file at all, the second
    // a regular file of no bytes.
    enum class Kind { Absent, Content, Unchecked };
    // A case that leaves out a file gets this one, which checks nothing.
    FileExpectation() = default;
    FileExpectation(Kind kind, std::string content) : kind(kind), content(std::move(content)) {}

    Kind kind = Kind::Unchecked;
    std::string content;
};
// Also shows how far the judge got: with vstup.txt absent, no turn had its input written.
FileExpectation absent() { return {FileExpectation::Kind::Absent, ""}; }
// The text is compared after masking, so a run time in it must be written as #.
FileExpectation content(std::string text) {
    return {FileExpectation::Kind::Content, std::move(text)};
}

// The members have defaults, so a case names only what matters to it. Designated initialisers must
// follow the order of declaration, so moving a member here means reordering the cases. An empty
// err is still checked: unless a case says otherwise, standard error has to be empty.
struct E2eCase {
    std::string name{};
    std::string game{};  // a file of games/, copied in as hra.txt; empty for none
    std::vector<std::pair<std::string, std::string>>
        filesBefore{};  // name ending in / is a directory
    // {players} stands for the players directory, {examples} for the example
    // players' one, each quoted for the shell.
    std::vector<std::string> arguments{};
    // Zero also for games that end with a failure, which the judge reports in its summary and not
    // by its status. Command line errors and signals are the exceptions.
    int exitStatus = 0;
    std::string out{};
    std::string err{};
    FileExpectation record{};  // zaznam.txt
    FileExpectation input{};   // vstup.txt
    std::vector<std::pair<std::string, FileExpectation>> otherFiles{};
    // A bound from below only, as a loaded machine may take longer than planned. The default of 0
    // accepts any measured time.
    std::int64_t minRunTime = 0;  // every run time the judge reports is at least this
};

// Laid down before the run to tell whether the judge opened its record: these bytes survive if it
// stopped earlier, and are gone once it got that far.
const std::pair<std::string, std::string> kOldRecord{"zaznam.txt", "stary zaznam\r\n"};
// A player command that leaves a trace if the player is ever started.
const std::string kTracePlayer = "touch hrac_spusten";
// Belongs with kTracePlayer, whose command would create this file. It has meaning only in cases
// that use that player or never get as far as naming one.
const std::pair<std::string, FileExpectation> kPlayerNeverRan{"hrac_spusten", absent()};

// The text reaches the shell unchanged, so each answer brings its own quotes. Those in the table
// are written within single quotes, which keeps a backslash sequence such as \r as two characters
// for the script.
std::string list(const std::string& answers) { return "sh {players}/list.sh " + answers; }

// All of these stop before any file is touched: status 1, nothing on standard output, the old
// record intact and no vstup.txt. A valid game is in place, so the arguments alone can be the
// cause.
E2eCase commandLineError(std::string name, std::vector<std::string> arguments, std::string err) {
    return {.name = std::move(name),
            .game = "alternating.txt",
            .filesBefore = {kOldRecord},
            .arguments = std::move(arguments),
            .exitStatus = 1,
            .out = "",
            .err = std::move(err),
            .record = content(kOldRecord.second),
            .input = absent(),
            .otherFiles = {kPlayerNeverRan}};
}

// The move count as the judge reads it shows in the first turn; the player
// then answers nothing.
E2eCase moveCountShown(std::string name, std::string count, std::int64_t shown) {
    // The player "true" succeeds without writing vystup.txt, so the game stops in its first turn
    // and the count stands in both files unchanged. "7abc", " 7" and "+7" must all show as 7.
    return {.name = std::move(name),
            .game = "alternating.txt",
            .arguments = {"hra.txt", std::move(count), "true"},
            .out = summary(failure(kNoAnswer), 0, 0),
            .record = content(turnHeader(shown, kAlternatingA) + kRunTime),
            .input = content(playerInput(shown, kAlternatingA))};
}

// A count of zero or less is accepted and ends the game as one whose moves are used up. The record
// is emptied even so, but no input is written and the player isn't started.
E2eCase noTurnPlayed(std::string name, std::string count) {
    return {.name = std::move(name),
            .game = "alternating.txt",
            .filesBefore = {kOldRecord},
            .arguments = {"hra.txt", std::move(count), kTracePlayer},
            .out = summary(kMovesUsedUp, 0, 0),
            .record = content(""),
            .input = absent(),
            .otherFiles = {kPlayerNeverRan}};
}

// A game file defect ends the game before zaznam.txt is touched.
E2eCase badGameFile(std::string name, std::string fileText, std::string message) {
    // No game is copied in, and the text is written to plocha.txt instead. The status stays 0 as
    // for other failed games, and the message appears in the summary.
    return {.name = std::move(name),
            .filesBefore = {kOldRecord, {"plocha.txt", std::move(fileText)}},
            .arguments = {"plocha.txt", "5", kTracePlayer},
            .out = summary(failure(message), 0, 0),
            .record = content(kOldRecord.second),
            .input = absent(),
            .otherFiles = {kPlayerNeverRan}};
}

// The first answer of an alternating game fails its checks.
E2eCase badAnswer(std::string name, std::string player, std::string message,
                  FileExpectation answer = {}) {
    // The record ends after the run time, since no move could be read. By default vystup.txt isn't
    // checked, because a player may leave a pipe or a link there. Cases that care pass the file's
    // expected bytes or its absence.
    return {.name = std::move(name),
            .game = "alternating.txt",
            .arguments = {"hra.txt", "3", std::move(player)},
            .out = summary(failure(message), 0, 0),
            .record = content(turnHeader(3, kAlternatingA) + kRunTime),
            .input = content(playerInput(3, kAlternatingA)),
            .otherFiles = {{"vystup.txt", std::move(answer)}}};
}

// In the second turn of an alternating game the player sends the judge a
// signal that ends it, then sleeps. The judge kills the player, closes the
// record with every line written so far (the first turn's were still in its
// buffer) and dies of the signal without a summary.
E2eCase judgeEndedBySignal(std::string name, const std::string& signal, int number) {
    // The file tah exists only after the first turn has run the answer script, so the signal is
    // sent in the second. $PPID in the player's shell is the judge. The status is 128 plus the
    // signal's number, 143 for TERM and 129 for HUP. The second turn has no run time line, as the
    // player never finished.
    return {.name = std::move(name),
            .game = "alternating.txt",
            .arguments = {"hra.txt", "3",
                          "if [ -e tah ]; then kill -" + signal + " $PPID; sleep 100; fi; " +
                              list("'1 1 2 1'")},
            .exitStatus = 128 + number,
            .out = "",
            .record = content(alternatingRecord(1, 3) + turnHeader(2, kAlternatingB)),
            .input = content(playerInput(2, kAlternatingB)),
            .otherFiles = {{"vystup.txt", absent()}}};
}

// Loads fine: a valid board and eight refill lines.
const std::string kValidBoardLines =
    "12341234\n23412341\n34123412\n41234123\n12341234\n23412341\n34123412\n41234123\n";
// Each line takes nine bytes with its line feed, here and in the board above, and the cases below
// cut by that: substr(0, 45) keeps five lines, and substr(36) drops the first four. A change of
// line length would shift every cut.
const std::string kValidRefillLines =
    "12345612\n23456123\n34561234\n45612345\n56123456\n61234561\n12345612\n23456123\n";

// Helpers build the cases that differ only in an argument or an answer, and the others are spelled
// out with designated initialisers. Names must be unique, as they become test names. A new case
// should list each file it cares about, because a file left out passes whatever it holds.
std::vector<E2eCase> allCases() {
    // Some entries depend on exact bytes. The arguments "'a", "" and "b'" are joined by spaces
    // into 'a  b', one shell word with two blanks, which shows that the empty argument wasn't
    // dropped. The line with a NUL is given its length, 9, as a string would otherwise end at the
    // NUL, and its literal is split because \0 followed by 41 would be read as one octal escape.
    // The slow player sleeps 6 seconds against a limit of 5, so its reported time must be at least
    // 5001 ms.
    std::vector<E2eCase> cases = {
        // The command line.
        commandLineError("no_arguments", {}, kUsage),
        commandLineError("one_argument", {"hra.txt"}, kUsage),
        commandLineError("two_arguments", {"hra.txt", "5"}, kUsage),
        commandLineError("move_count_letters", {"hra.txt", "abc", kTracePlayer}, kBadMoveCount),
        commandLineError("move_count_empty", {"hra.txt", "", kTracePlayer}, kBadMoveCount),
        commandLineError("move_count_above_32_bits", {"hra.txt", "2147483648", kTracePlayer},
                         kBadMoveCount),
        commandLineError("move_count_below_32_bits", {"hra.txt", "-2147483649", kTracePlayer},
                         kBadMoveCount),
        commandLineError("bad_move_count_reported_before_missing_file",
                         {"nope.txt", "x", kTracePlayer}, kBadMoveCount),
        moveCountShown("move_count_trailing_junk", "7abc", 7),
        moveCountShown("move_count_leading_space", " 7", 7),
        moveCountShown("move_count_plus_sign", "+7", 7),
        moveCountShown("move_count_largest", "2147483647", 2147483647),
        noTurnPlayed("move_count_zero", "0"),
        noTurnPlayed("move_count_negative", "-5"),
        noTurnPlayed("move_count_smallest", "-2147483648"),
        {.name = "player_command_joined_with_empty_argument",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "1", "sh", "{players}/arguments.sh", "x", "'a", "", "b'"},
         .out = summary(kMovesUsedUp, 1, 3),
         .record = content(alternatingRecord(1, 1)),
         .input = content(playerInput(1, kAlternatingA)),
         .otherFiles = {{"argumenty.txt", content("x\na  b\n")}}},

        // How games end.
        {.name = "worked_example_then_same_cell_twice",
         .game = "worked_example.txt",
         .arguments = {"hra.txt", "2", list("'3 8 4 8' '1 1 1 1'")},
         .out =
             summary(failure("Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!"), 1, 6),
         .record = content(fullTurn(2, kWorkedStart, "3 8 4 8", 6, 6) +
                           turnHeader(1, kWorkedAfter) + kRunTime + moveEntry("1 1 1 1")),
         .input = content(playerInput(1, kWorkedAfter))},
        {.name = "long_game_computed_from_player_input",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "60", "sh {examples}/first_scoring.sh"},
         .out = summary(kMovesUsedUp, 60, 180),
         .record = content(alternatingRecord(60, 60)),
         .input = content(playerInput(1, kAlternatingB)),
         .otherFiles = {{"vystup.txt", content("1 1 2 1\n")}}},
        {.name = "last_move_leaves_no_valid_move",
         .game = "last_exchange.txt",
         .arguments = {"hra.txt", "1", list("'1 1 2 1'")},
         .out = summary(kMovesUsedUp, 1, 3),
         .record = content(fullTurn(1, kLastExchange, "1 1 2 1", 3, 3)),
         .input = content(playerInput(1, kLastExchange))},
        {.name = "no_valid_move_after_first_move",
         .game = "last_exchange.txt",
         .arguments = {"hra.txt", "3", list("'1 1 2 1'")},
         .out = summary(kNoValidMove, 1, 3),
         .record = content(fullTurn(3, kLastExchange, "1 1 2 1", 3, 3)),
         .input = content(playerInput(3, kLastExchange))},
        {.name = "no_valid_move_at_start",
         .game = "no_valid_move.txt",
         .arguments = {"hra.txt", "5", kTracePlayer},
         .out = summary(kNoValidMove, 0, 0),
         .record = content(""),
         .input = absent(),
         .otherFiles = {kPlayerNeverRan}},
        {.name = "endless_cascade",
         .game = "endless_cascade.txt",
         .arguments = {"hra.txt", "2", list("'3 8 4 8'")},
         .out = summary(failure("Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!"), 0, 0),
         .record = content(turnHeader(2, kWorkedStart) + kRunTime + moveEntry("3 8 4 8")),
         .input = content(playerInput(2, kWorkedStart))},
        {.name = "player_over_time_limit",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "3", "sh {players}/slow.sh 6"},
         .out = summary(failure("Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: #ms!"), 0, 0),
         .record = content(turnHeader(3, kAlternatingA)),
         .input = content(playerInput(3, kAlternatingA)),
         .minRunTime = 5001},
        judgeEndedBySignal("judge_terminated_while_player_runs", "TERM", 15),
        judgeEndedBySignal("judge_hung_up_while_player_runs", "HUP", 1),
        {.name = "slow_player_within_time_limit",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "1", "sh {players}/slow.sh 1"},
         .out = summary(kMovesUsedUp, 1, 3),
         .record = content(alternatingRecord(1, 1)),
         .input = content(playerInput(1, kAlternatingA)),
         .minRunTime = 1000},
        {.name = "game_file_with_crlf_and_trailing_lines",
         .game = "described_crlf.txt",
         .arguments = {"hra.txt", "1", "sh {players}/noisy.sh '1 1 1 2'"},
         .exitStatus = 0,
         .out = "hrac pise\n" + summary(kMovesUsedUp, 1, 3),
         .err = "hrac hlasi chybu\n",
         .record = content(fullTurn(1, kDescribedStart, "1 1 1 2", 3, 3)),
         .input = content(playerInput(1, kDescribedStart))},

        // The player's answer.
        {.name = "answer_of_earlier_turn_is_removed",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "3", list("'1 1 2 1' -")},
         .out = summary(failure(kNoAnswer), 1, 3),
         .record = content(alternatingRecord(1, 3) + turnHeader(2, kAlternatingB) + kRunTime),
         .input = content(playerInput(2, kAlternatingB)),
         .otherFiles = {{"vystup.txt", absent()}}},
        {.name = "answer_written_loosely_is_logged_normalised",
         .game = "alternating.txt",
         .arguments = {"hra.txt", "2", list("'  +1 01\t 2  1 \\r' '1 1 2 1\\nnic'")},
         .out = summary(kMovesUsedUp, 2, 6),
         .record = content(alternatingRecord(2, 2)),
         .input = content(playerInput(1, kAlternatingB)),
         .otherFiles = {{"vystup.txt", content("1 1 2 1\nnic\n")}}},
        badAnswer("no_answer", "true", kNoAnswer, absent()),
        badAnswer("empty_answer", list("empty"), "Nelze nacist radek s popisem tahu!", content("")),
        badAnswer("answer_only_line_feed", list("''"), kNotFourNumbers, content("\n")),
        badAnswer("answer_garbage", "sh {players}/garbage.sh", kNotFourNumbers),
        // What a player leaves at the answer's name is read only when it is a
        // regular file: a named pipe does not block the judge, and a link to a
        // valid answer elsewhere is not followed.
        badAnswer("answer_named_pipe", "mkfifo vystup.txt", kNoAnswer),
        badAnswer("answer_link_to_a_move",
                  "echo '1 1 2 1' > ../tah.txt; ln -s ../tah.txt vystup.txt", kNoAnswer),
        // A link planted at vstup.txt is never written through: the next turn
        // cannot write its input, and the file outside keeps its bytes.
        {.name = "input_replaced_by_a_link",
         .game = "alternating.txt",
         .filesBefore = {{"../venku.txt", "mimo\r\n"}},
         .arguments = {"hra.txt", "3",
                       "rm vstup.txt; ln -s ../venku.txt vstup.txt; " + list("'1 1 2 1'")},
         .out = summary(failure("Nelze otevrit soubor vstup.txt pro zapis!"), 1, 3),
         .record = content(alternatingRecord(1, 3)),
         .otherFiles = {{"../venku.txt", content("mimo\r\n")}}},
        badAnswer("answer_three_numbers", list("'3 1 3'"), kNotFourNumbers),
        badAnswer("answer_number_above_32_bits", list("'3 1 3 99999999999'"), kNotFourNumbers),
        badAnswer("answer_five_numbers", list("'3 1 3 2 5'"),
                  "Radek s popisem tahu obsahuje vice nez 4 cisla!"),
        badAnswer("answer_row_out_of_range", list("'9 9 1 1'"),
                  "Popis tahu obsahuje neplatnou souradnici radku '9'!"),
        badAnswer("answer_column_zero", list("'0 1 3 2'"),
                  "Popis tahu obsahuje neplatnou souradnici sloupce '0'!"),
        badAnswer("answer_column_negative", list("'-1 1 3 2'"),
                  "Popis tahu obsahuje neplatnou souradnici sloupce '-1'!"),

        // Files the judge cannot use.
        {.name = "player_input_cannot_be_written",
         .game = "alternating.txt",
         .filesBefore = {{"vstup.txt/", ""}},
         .arguments = {"hra.txt", "3", kTracePlayer},
         .out = summary(failure("Nelze otevrit soubor vstup.txt pro zapis!"), 0, 0),
         .record = content(""),
         .otherFiles = {kPlayerNeverRan}},
        {.name = "player_output_cannot_be_removed",
         .game = "alternating.txt",
         .filesBefore = {{"vystup.txt/stary_tah", "1 1 2 1\n"}},
         .arguments = {"hra.txt", "3", kTracePlayer},
         .out = summary(
             failure("Nelze odstranit soubor vystup.txt pred spustenim zvoleneho prikazu!"), 0, 0),
         .record = content(""),
         .input = content(playerInput(3, kAlternatingA)),
         .otherFiles = {kPlayerNeverRan}},
        {.name = "record_cannot_be_opened",
         .game = "alternating.txt",
         .filesBefore = {{"zaznam.txt/", ""}},
         .arguments = {"hra.txt", "3", kTracePlayer},
         .out = summary(failure("Nelze otevrit soubor zaznam.txt pro zapis!"), 0, 0),
         .input = absent(),
         .otherFiles = {kPlayerNeverRan}},

        // The game description file.
        {.name = "missing_game_file",
         .filesBefore = {kOldRecord},
         .arguments = {"nope.txt", "5", kTracePlayer},
         .out = summary(failure("Nelze nacist soubor 'nope.txt' s herni plochou!"), 0, 0),
         .record = content(kOldRecord.second),
         .input = absent(),
         .otherFiles = {kPlayerNeverRan}},
        badGameFile("empty_game_file", "", "Chybejici radek cislo 1 pri nacitani hraci plochy!"),
        badGameFile("five_board_lines", kValidBoardLines.substr(0, 45),
                    "Chybejici radek cislo 6 pri nacitani hraci plochy!"),
        badGameFile("short_board_line",
                    "12341234\n23412341\n3412341\n41234123\n" + kValidBoardLines.substr(36) +
                        kValidRefillLines,
                    "Radek 3 hraci plochy neobsahuje 8 znaku!"),
        badGameFile("space_in_board_line",
                    "12341234\n1234 234\n" + kValidBoardLines.substr(18) + kValidRefillLines,
                    "Sloupec 5 radku 2 hraci plochy obsahuje neplatny znak ' '!"),
        // The message holds the NUL itself; the summary shows it up to there.
        badGameFile("nul_in_board_line",
                    std::string("12\0"
                                "41234\n",
                                9) +
                        kValidBoardLines.substr(9) + kValidRefillLines,
                    "Sloupec 3 radku 1 hraci plochy obsahuje neplatny znak '"),
        badGameFile("board_with_triple",
                    kValidBoardLines.substr(0, 63) + "41234111\n" + kValidRefillLines,
                    "Nacitana hraci plocha obsahuje stejnobarevne sledy!"),
        badGameFile("missing_refill_line", kValidBoardLines,
                    "Chybejici radek cislo 1 pri nacitani doplnovacich kamenu!"),
        badGameFile("short_refill_line",
                    kValidBoardLines + kValidRefillLines.substr(0, 27) + "1234567\n" +
                        kValidRefillLines.substr(36),
                    "Radek 4 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"),
        badGameFile("bad_refill_character",
                    kValidBoardLines + "12345678\n" + kValidRefillLines.substr(9),
                    "Sloupec 7 radku 1 popisu doplnovacich kamenu obsahuje neplatny znak '7'!"),
    };
    return cases;
}

// ---- running a case -----------------------------------------------------------

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // Skips past what was inserted, so a path that happens to contain the placeholder isn't
    // expanded again. from must not be empty, since an empty text is found everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Replaces every run time the judge reports by # and collects the figures.
std::string maskRunTimes(const std::string& text, std::vector<std::int64_t>& times) {
    std::string masked = text;
    // The text before the figure in the record's run time line and in the time limit message. A
    // new message with a measured time needs its own entry, or its digits would be compared as
    // they are.
    for (const char* before : {"dobehla za ", "5 vterin: "}) {
        // The figures have to be read before the replacement below, which removes them from
        // masked.
        for (const test_support::NumberFound& time :
             test_support::numbersBetween(masked, before, "ms")) {
            // Added to what earlier calls found, so one list gathers the times from standard
            // output and from every file of the case.
            times.push_back(std::stoll(time.digits));
        }
        masked = test_support::replaceNumbers(masked, before, "ms", "#");
    }
    return masked;
}

// Returns void because ASSERT_TRUE leaves the function by a plain return. That return ends only
// this check, and the caller goes on to the next file.
void expectFile(const fs::path& path, const FileExpectation& expected,
                std::vector<std::int64_t>& times) {
    switch (expected.kind) {
        case FileExpectation::Kind::Unchecked:
            // The file isn't read, so run times in it don't reach the list either.
            return;
        case FileExpectation::Kind::Absent:
            EXPECT_FALSE(fs::exists(path)) << path << " must not exist";
            return;
        case FileExpectation::Kind::Content:
            // Stops here if the file is missing or a directory stands in its place, so that
            // reading is tried only on a regular file.
            ASSERT_TRUE(fs::is_regular_file(path)) << path << " must exist";
            // Masking applies to every file, also to those without run times, which pass through
            // unchanged.
            EXPECT_EQ(maskRunTimes(readFile(path), times), expected.content)
                << "in " << path.filename();
            return;
    }
}

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const E2eCase& c, std::ostream* out) { *out << c.name; }

// Holds no state: each case builds its own scratch directory in the test body.
class E2eTest : public ::testing::TestWithParam<E2eCase> {};

TEST_P(E2eTest, JudgeBehavesAsExpected) {
    const E2eCase& c = GetParam();
    const ScratchDirectory scratch;
    // Cases without a game either bring their own file through filesBefore or test a missing one.
    if (!c.game.empty()) {
        fs::copy_file(kGames + "/" + c.game, scratch.game() / "hra.txt");
    }
    // Comes after the game is copied in and before the judge starts, so the judge meets these
    // files on its first access. A name may climb out with "../", as the target of the planted
    // link does.
    for (const auto& [name, text] : c.filesBefore) {
        const fs::path path = scratch.game() / name;
        // A directory at a file's name, as "vstup.txt/", is a way to make opening it for writing
        // fail that works for any user, even one whom permissions don't stop.
        if (name.back() == '/') {
            fs::create_directories(path);
        } else {
            // Creates the directories on the way: "vystup.txt/stary_tah" turns vystup.txt into a
            // directory that isn't empty and so can't be removed as a file.
            fs::create_directories(path.parent_path());
            writeFile(path.string(), text);
        }
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        // The quotes go into the argument because the judge hands its command to a shell, which
        // would split a path with spaces.
        const std::string withPlayers = replaceAll(argument, "{players}", "'" + kPlayers + "'");
        arguments.push_back(replaceAll(withPlayers, "{examples}", "'" + kExamplePlayers + "'"));
    }

    const JudgeRun run = runProgram(GLIMMO_JUDGE_EMULATOR, GLIMMO_JUDGE_PATH, arguments,
                                    scratch.game().string(), scratch.root().string());

    // Filled by the masking calls below and read only after all of them.
    std::vector<std::int64_t> times;
    // EXPECT rather than ASSERT, so that a wrong status still lets the output and the files be
    // compared, which usually show the cause.
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // The mask leaves a # only where a figure stood, so a message without its time fails here, and
    // an empty list of times can't hide one that is missing.
    EXPECT_EQ(maskRunTimes(run.out, times), c.out) << "standard output";
    EXPECT_EQ(run.err, c.err) << "standard error";
    expectFile(scratch.game() / "zaznam.txt", c.record, times);
    expectFile(scratch.game() / "vstup.txt", c.input, times);
    // Names are relative to the game directory, so "../venku.txt" checks that a file outside it
    // kept its bytes.
    for (const auto& [name, expected] : c.otherFiles) {
        expectFile(scratch.game() / name, expected, times);
    }
    // Runs last, when the times from all compared texts are in. The bound applies to each of them,
    // so it suits cases where every reported turn is slow.
    for (const std::int64_t time : times) {
        EXPECT_GE(time, c.minRunTime);
    }
}

INSTANTIATE_TEST_SUITE_P(Judge, E2eTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<E2eCase>& info) {
                             // Test names may hold only letters, digits and underscores, so a case
                             // name with a space or a hyphen would be rejected when the tests are
                             // registered.
                             return info.param.name;
                         });

}  // namespace
}  // namespace glimmo::e2e
