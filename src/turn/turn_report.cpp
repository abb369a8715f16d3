/*
 * Turns a TurnOutcome into text, either a block of lines or a single line. Both forms take their
 * wording from nowText and recordedText, which write moves through moveText, so a change there
 * shows in both. Either form needs outcome.recorded to be set, since both dereference it.
 */
#include "turn/turn_report.h"

#include "files/record_lines.h"
#include "texts/glosses.h"

namespace glimmo::turn {

namespace {

std::string counted(std::uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "standard output: nothing", or its size and its lines, each escaped.
std::string streamReport(const std::string& name, const CapturedOutput& output) {
    if (output.length == 0) {
        return name + ": nothing\n";
    }
    std::string report = name + " (" + counted(output.length, "byte");
    // The length counts all bytes and the text only those kept: with length 5 and 3 bytes kept,
    // the heading holds (5 bytes, the first 3 shown).
    if (output.length > output.text.size()) {
        report += ", the first " + std::to_string(output.text.size()) + " shown";
    }
    report += "):\n";
    std::string_view rest = output.text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        report += "  | " + escapedText(rest.substr(0, end)) + "\n";
        // The LF goes with the line it ends, so "a\nb\n" gives two lines and no empty third. A
        // last line without LF takes the whole rest, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return report;
}

std::string runReport(const PlayerRun& run) {
    if (run.timedOut) {
        return "run: killed at the time limit after " + std::to_string(run.runMs) + " ms\n";
    }
    return "run: " + std::to_string(run.runMs) + " ms, exit status " + std::to_string(run.status) +
           "\n";
}

std::string nowText(const TurnOutcome& outcome) {
    // rerunTurn sets no failure after a timeout, so the reason is given here.
    if (outcome.run.timedOut && !outcome.move) {
        return "no move: the run was killed at the time limit";
    }
    std::string text;
    if (outcome.move) {
        text = moveText(*outcome.move);
        // Zero points are left to the failure text, which score sets for them.
        if (outcome.points && *outcome.points > 0) {
            text += ", scores " + std::to_string(*outcome.points);
        }
    } else {
        text = "no move";
    }
    if (outcome.failure) {
        text += ": " + texts::withGloss(*outcome.failure);
    }
    return text;
}

std::string recordedText(const record::Turn& turn) {
    if (!turn.move) {
        return "no move (the game ended in this turn)";
    }
    std::string text = moveText(*turn.move);
    if (turn.points) {
        text += ", scored " + std::to_string(*turn.points);
    } else {
        text += ", scored nothing (the game ended in this turn)";
    }
    return text;
}

}  // namespace

std::string moveText(const Move& move) {
    // Move counts from 0 and the text from 1, column before row: 2 0 2 1 becomes 3 1 3 2.
    return std::to_string(move.column1 + 1) + " " + std::to_string(move.row1 + 1) + " " +
           std::to_string(move.column2 + 1) + " " + std::to_string(move.row2 + 1);
}

std::string turnReport(const TurnOutcome& outcome) {
    std::string report = streamReport("standard output", outcome.run.output);
    report += streamReport("standard error", outcome.run.errors);
    report += runReport(outcome.run);
    report += "move now:      " + nowText(outcome) + "\n";
    report += "move recorded: " + recordedText(*outcome.recorded) + "\n";
    report += outcome.sameMove() ? "the same move as recorded\n" : "a move other than recorded\n";
    return report;
}

std::string turnLine(const TurnOutcome& outcome) {
    return "turn " + std::to_string(outcome.recorded->number) + ": " + nowText(outcome) +
           (outcome.sameMove() ? "; as recorded" : "; recorded " + recordedText(*outcome.recorded));
}

}  // namespace glimmo::turn
