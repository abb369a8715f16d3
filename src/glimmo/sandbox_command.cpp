/*
 * Runs a command in a sandbox, either once or as the player of a whole game under one judge.
 * Parsing gathers a SandboxRequest shared with the callback, which picks the mode by --per-game.
 * In the per-game mode the command's words are split into the judge's own and the player's, and a
 * client program takes the player's place on the judge's command line. The status of the run
 * becomes the exit status of glimmo, and a refused sandbox gets a status of its own.
 */
#include <iostream>
#include <memory>
#include <string>

#include "files/file_names.h"
#include "files/player_exchange.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/per_game_sandbox.h"
#include "sandbox/sandbox.h"

namespace glimmo::cli {

namespace {

// The judge's record, which it keeps open in its working directory for the
// whole game: the player must not see or change it.
// The judge, its game file and its number of moves come before the player's
// command.
constexpr std::size_t kJudgeWords = 3;

// `glimmo sandbox --per-game ... -- JUDGE GAME N COMMAND...`: the judge runs
// the client each turn, and the client runs the command, its words joined by
// single spaces as the judge joins them, in the game's sandbox.
int runJudgeInOneSandbox(const sandbox::SandboxRequest& request,
                         const std::string& keptOutputFile) {
    // Exactly three words would leave the judge without a player, so at least four are needed.
    if (request.command.size() <= kJudgeWords) {
        throw CLI::ValidationError(
            "--per-game needs the judge's command line: JUDGE GAME N and the player's COMMAND");
    }
    sandbox::PerGameRequest game;
    game.sandbox = request;
    // For "glimmo_judge game.txt 50 python3 bot.py" the program is the first three words and
    // turnCommand becomes "python3 bot.py". Quoting that held a word together is not kept by the
    // join.
    game.program.assign(request.command.begin(), request.command.begin() + kJudgeWords);
    for (auto word = request.command.begin() + kJudgeWords; word != request.command.end(); ++word) {
        if (word != request.command.begin() + kJudgeWords) {
            game.turnCommand += ' ';
        }
        game.turnCommand += *word;
    }
    // The client is expected in the same directory as the running glimmo, not looked up on PATH.
    game.client = (thisProgram().parent_path() / sandbox::kClientProgram).string();
    game.inputName = kPlayerInputName;
    game.outputName = kPlayerOutputName;
    game.keptOutputFile = keptOutputFile;
    return sandbox::runPerGame(game);
}

}  // namespace

void addSandboxCommand(CLI::App& glimmo, int& status) {
    auto* command = glimmo.add_subcommand(
        "sandbox",
        "Run COMMAND in a bubblewrap sandbox: system files read-only, a copy of the current "
        "directory the only place it may write (its changes copied back, zaznam.txt and each "
        "--private name never seen nor changed), no network, its own processes, its output "
        "through pipes, bounded resources");
    // The parser writes through references into request, perGame and keptOutput. The callback
    // copies the three pointers, which keeps these objects alive after this function returns.
    auto request = std::make_shared<sandbox::SandboxRequest>();
    auto perGame = std::make_shared<bool>(false);
    auto* perGameFlag = command->add_flag(
        sandbox::kPerGameOption, *perGame,
        "Make one sandbox for a whole game: COMMAND is 'glimmo_judge GAME N PLAYER...', run on "
        "the host with a small client in place of PLAYER, which runs PLAYER in the game's "
        "sandbox each turn; the limits bound the whole game, the player's files stay between "
        "turns, and the sandbox ends when the judge does");
    auto keptOutput = std::make_shared<std::string>();
    command
        ->add_option(sandbox::kKeepOutputOption, *keptOutput,
                     "With --per-game: keep the start of each turn's standard output and error "
                     "in FILE, outside the sandbox")
        ->type_name("FILE")
        ->needs(perGameFlag);
    command
        ->add_option("--allow", request->allowedPaths,
                     "Make PATH visible read-only (the player's program and data)")
        ->type_name("PATH")
        ->allow_extra_args(false);
    // With extra arguments off, each --private takes one NAME and has to be repeated for more;
    // otherwise a list option would also swallow the words that follow it. The same holds for
    // --allow and --env.
    command
        ->add_option("--private", request->privateNames,
                     "Keep NAME, in the current directory, from the command: it neither sees nor "
                     "changes it (zaznam.txt never is seen)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    addLimitOptions(*command, request->limits, "");
    command
        ->add_option("--env", request->passedVariables,
                     "Pass the variable NAME of this environment on to the command, whose "
                     "environment is otherwise fresh: PATH=" +
                         std::string(sandbox::kSandboxPath) +
                         ", HOME its working directory, LANG=" + sandbox::kSandboxLocale)
        ->type_name("NAME")
        ->check(variableName())
        ->allow_extra_args(false);
    command
        ->add_option("COMMAND", request->command, "The command to run and its arguments, after --")
        ->required();
    // From the first word of COMMAND on, everything is taken as positional, so the player's own
    // options are not read as options of glimmo.
    command->positionals_at_end();
    command->callback([request, perGame, keptOutput, &status] {
        // Added whatever --private named, and before the mode is chosen, so the record is on the
        // list in both modes.
        request->privateNames.emplace_back(kRecordName);
        try {
            // A ValidationError from the per-game branch is not caught here: it passes through
            // app.parse to main, which reports it as a bad command line.
            status = *perGame ? runJudgeInOneSandbox(*request, *keptOutput)
                              : sandbox::runSandboxed(*request);
        } catch (const sandbox::SandboxRefused& refused) {
            std::cerr << refused.what() << std::endl;
            status = sandbox::kRefusedStatus;
        }
    });
}

}  // namespace glimmo::cli
