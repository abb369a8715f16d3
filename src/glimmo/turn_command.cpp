/*
 * Runs a player again on turns of a recorded game and compares the moves with the recorded ones.
 * The callback first sorts out which words are the turn and which the command, then runTurnCommand
 * reads the game, picks the turn, prepares the run and only then changes the current directory.
 * That order matters, because relative paths on the command line refer to the directory glimmo was
 * started in. Bad arguments leave as CLI exceptions for main to report, while TurnError is
 * reported here. The exit status tells whether the moves agreed.
 */
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arena/player_command.h"
#include "files/file_names.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"
#include "sandbox/shell_quote.h"
#include "turn/recorded_game.h"
#include "turn/turn_error.h"
#include "turn/turn_report.h"
#include "turn/turn_rerun.h"

namespace glimmo::cli {

namespace {

namespace fs = std::filesystem;

struct TurnOptions {
    std::string game;
    std::string record;
    std::int32_t turn = 0;
    bool all = false;
    std::string directory;
    // 0 stands for no limit; the option accepts only 1 and up.
    std::int64_t timeLimitMs = 0;
    bool sandbox = false;
    sandbox::SandboxLimits limits;
    std::vector<std::string> allowed;
    std::vector<std::string> passedVariables;
    std::string turnText;  // N as given; with --all, the command's first word
    std::vector<std::string> command;
};

// N and COMMAND as given: with --all, the first word after "--" fills N's
// place, and is the command's.
void takeTurnAndCommand(TurnOptions& options, bool all) {
    if (all) {
        // With "--all -- python3 bot.py" the parser puts "python3" into turnText and leaves only
        // "bot.py" in command. Putting the first word back in front restores the whole command.
        if (!options.turnText.empty()) {
            options.command.insert(options.command.begin(), options.turnText);
        }
    } else {
        const std::string& text = options.turnText;
        if (text.empty()) {
            throw CLI::RequiredError("N or --all");
        }
        const auto [stop, error] =
            std::from_chars(text.data(), text.data() + text.size(), options.turn);
        // The whole text must be a number: "12x" parses as 12 but stops before the end, and a
        // value too large for 32 bits sets error. The upper bound waits for chosenTurn, as the
        // record has not been read yet.
        if (error != std::errc() || stop != text.data() + text.size() || options.turn < 1) {
            throw CLI::ValidationError(
                "N", notAllowed(text, wholeNumberAllowed("1", "the record's number of turns")));
        }
    }
    // An empty command is fine for a single turn without --sandbox: then only the turn's input
    // file is written.
    if (options.command.empty() && (all || options.sandbox)) {
        throw CLI::ValidationError(all ? "--all" : "--sandbox",
                                   "it needs the player's COMMAND, after --");
    }
}

// The player's command as the judge gets it: its words joined by single spaces.
std::string joinedCommand(const std::vector<std::string>& words) {
    // The join drops the borders between words: a word "my bot" reaches the shell as two, unless
    // the quotes are part of the word itself.
    std::string command;
    for (const auto& word : words) {
        if (!command.empty()) {
            command += ' ';
        }
        command += word;
    }
    return command;
}

// The directory the turn is run in, made when missing: DIR, or a fresh one.
fs::path workingDirectory(const TurnOptions& options) {
    if (options.directory.empty()) {
        std::string pattern = (fs::temp_directory_path() / "glimmo-turn-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw turn::TurnError("cannot make a directory in " +
                                  fs::temp_directory_path().string() + ": " + std::strerror(errno));
        }
        return pattern;
    }
    std::error_code error;
    fs::create_directories(options.directory, error);
    // The result of create_directories is not looked at; what counts is whether a directory is
    // there now. One that existed before passes, and a plain file of that name is refused.
    if (!fs::is_directory(options.directory, error)) {
        throw turn::TurnError("--dir: " + options.directory + " is no directory that can be made");
    }
    // Made absolute while the starting directory is still current, so the path stays right in
    // messages printed after the change of directory.
    return fs::absolute(options.directory);
}

// The settings of the player's run. A sandboxed player sees, read-only, the
// files its command names, as in an arena.
turn::RerunSettings rerunSettings(const TurnOptions& options) {
    turn::RerunSettings settings;
    settings.command = joinedCommand(options.command);
    // Without a limit the field keeps the default that RerunSettings gives it.
    if (options.timeLimitMs > 0) {
        settings.limitMs = options.timeLimitMs;
    }
    if (options.sandbox) {
        const char* path = std::getenv("PATH");
        // Comes before the search for the program's files, which works on the command this step
        // returns. The host's PATH is used, since the sandbox has a PATH of its own.
        settings.command = arena::commandByHostPath(settings.command, path ? path : "");
        std::vector<std::string> allowed = options.allowed;
        // These files join the --allow paths in a copy, so the options stay as parsed. The current
        // directory must still be the one glimmo was started in, because the names in the command
        // are relative to it.
        for (const auto& file : arena::playerProgramFiles(settings.command, fs::current_path())) {
            allowed.push_back(file);
        }
        settings.wrapper = arena::sandboxWords(thisProgram().string(), false, allowed,
                                               options.passedVariables, options.limits);
    }
    return settings;
}

// The turn N of the game, or a refusal naming the turns it has.
const record::Turn& chosenTurn(const turn::RecordedGame& game, std::int32_t number) {
    const auto count = static_cast<std::int32_t>(game.turns.size());
    // Checked before the subtraction below, so that neither 0 nor a number past the end can index
    // the vector.
    if (number < 1 || number > count) {
        if (count == 0) {
            throw CLI::ValidationError("N", "the record holds no turn");
        }
        throw CLI::ValidationError(
            "N",
            notAllowed(std::to_string(number), "the record holds " + std::to_string(count) +
                                                   " turn" + (count == 1 ? "" : "s") + ": " +
                                                   wholeNumberAllowed("1", std::to_string(count))));
    }
    // Turns count from 1 and the vector from 0, so N = 3 is element 2. The reference points into
    // game, which has to outlive it.
    return game.turns[static_cast<std::size_t>(number - 1)];
}

// Shows the full report of one run and turns the comparison into the exit status; a differing move
// is a failed check, not an error.
int runOneTurn(const turn::RecordedGame& game, const record::Turn& turn,
               const turn::RerunSettings& settings) {
    const turn::TurnOutcome outcome = turn::rerunTurn(game, turn, settings);
    std::cout << turn::turnReport(outcome) << std::flush;
    return outcome.sameMove() ? kSucceeded : kCheckFailed;
}

// Goes on after a turn that differs, so that the closing line can name them all: if turns 4 and 9
// differ, it ends with "turns whose move differs: 4 9". Each line is flushed as its turn is done,
// which shows progress in a long record. A record without turns counts as success.
int runEveryTurn(const turn::RecordedGame& game, const turn::RerunSettings& settings) {
    std::vector<std::int32_t> differing;
    for (const record::Turn& turn : game.turns) {
        const turn::TurnOutcome outcome = turn::rerunTurn(game, turn, settings);
        std::cout << turn::turnLine(outcome) << std::endl;
        if (!outcome.sameMove()) {
            differing.push_back(turn.number);
        }
    }
    if (differing.empty()) {
        std::cout << "every turn's move as recorded" << std::endl;
        return kSucceeded;
    }
    std::cout << "turns whose move differs:";
    for (const std::int32_t number : differing) {
        std::cout << ' ' << number;
    }
    std::cout << std::endl;
    return kCheckFailed;
}

// Makes the turn's directory the current one (the player's, as under the
// judge) and returns it.
fs::path enterWorkingDirectory(const TurnOptions& options) {
    const fs::path directory = workingDirectory(options);
    // Changes the directory of the whole process, so relative paths given by the user mean
    // something else from here on.
    if (chdir(directory.c_str()) != 0) {
        throw turn::TurnError("cannot enter " + directory.string() + ": " + std::strerror(errno));
    }
    return directory;
}

int runTurnCommand(TurnOptions& options) {
    // Reading the game and choosing the turn come first, so a bad record or N is refused before
    // any directory is made.
    const turn::RecordedGame game = turn::readRecordedGame(options.game, options.record);
    const record::Turn* one = options.all ? nullptr : &chosenTurn(game, options.turn);
    if (!options.all && options.command.empty()) {
        const fs::path directory = enterWorkingDirectory(options);
        // Is given the turn but no directory, hence the change of directory before it.
        turn::writeTurnInput(*one);
        std::cout << "turn " << one->number << ": " << kPlayerInputName << " written in "
                  << sandbox::shellWord(directory.string()) << std::endl;
        return kSucceeded;
    }
    // The command's files are looked up from where glimmo was started.
    const turn::RerunSettings settings = rerunSettings(options);
    const fs::path directory = enterWorkingDirectory(options);
    std::cout << "in " << sandbox::shellWord(directory.string()) << std::endl;
    return options.all ? runEveryTurn(game, settings) : runOneTurn(game, *one, settings);
}

}  // namespace

void addTurnCommand(CLI::App& glimmo, int& status) {
    auto options = std::make_shared<TurnOptions>();
    auto* command = glimmo.add_subcommand(
        "turn", "Run a player again on one turn of a recorded game, or on every turn");
    command->footer(
        "Writes into DIR the vstup.txt that the player was shown at turn N of RECORD, byte for\n"
        "byte as the judge wrote it, once RECORD has passed its audit against GAME. With\n"
        "COMMAND, runs it there once as the judge does (through /bin/sh, in DIR) and shows its\n"
        "standard output and error, its run time, the move it wrote, whether the judge takes\n"
        "it and what it scores on that turn's board with the game's refills, beside the\n"
        "recorded move. With --all, every turn in turn, one line each.\n"
        "Exit status: 0 the move is the recorded one (every turn's, with --all; or vstup.txt\n"
        "written), 1 it differs or no move was read, 2 a record that fails its audit, an N the\n"
        "record does not hold, or a bad command line.");
    command->add_option("GAME", options->game, "The game description file the game was played on")
        ->required();
    command->add_option("RECORD", options->record, "The game's record (zaznam.txt)")->required();
    // Not marked as required, because --all goes without it; takeTurnAndCommand raises the error
    // when both are missing.
    command->add_option("N", options->turnText, "The turn, from 1 (not with --all)");
    command->add_option("COMMAND", options->command,
                        "The player's command, after --, its words joined by spaces as the "
                        "judge joins them");
    auto* all = command->add_flag("--all", options->all, "Run every turn of the record in turn");
    command
        ->add_option("--dir", options->directory,
                     "Run in DIR, made when missing (default: a fresh directory, named in the "
                     "output)")
        ->type_name("DIR");
    // The upper bound, 2^40 ms, is about 35 years.
    command
        ->add_option("--time-limit", options->timeLimitMs,
                     "Kill the run after MS milliseconds (default: no limit)")
        ->type_name("MS")
        ->check(wholeNumber<std::int64_t>(1, std::int64_t{1} << 40));
    auto* sandboxed =
        command->add_flag("--sandbox", options->sandbox,
                          "Run the player in glimmo sandbox, seeing the files its command names");
    addLimitOptions(*command, options->limits, "With --sandbox: ", sandboxed);
    command
        ->add_option("--allow", options->allowed, "With --sandbox: the player may also read PATH")
        ->type_name("PATH")
        ->allow_extra_args(false)
        ->needs(sandboxed);
    command
        ->add_option("--env", options->passedVariables,
                     "With --sandbox: pass the variable NAME of this environment on to the player")
        ->type_name("NAME")
        ->check(variableName())
        ->allow_extra_args(false)
        ->needs(sandboxed);
    command->callback([options, all, &status] {
        // Stands outside the try, since it throws only the parser's own errors, which main turns
        // into a usage message.
        takeTurnAndCommand(*options, all->count() > 0);
        try {
            status = runTurnCommand(*options);
        } catch (const turn::TurnError& refused) {
            std::cerr << "glimmo turn: " << refused.what() << std::endl;
            status = kUnusable;
        }
    });
}

}  // namespace glimmo::cli
