/*
 * Offers a recorded game for viewing, as an HTML page or as terminal text. Parsing fills a shared
 * ReplayOptions, and the callback then runs the audit first and one of the two views after it. The
 * outcome is written to the caller's status, which main returns as the exit status. Results go to
 * standard output and refusals to standard error.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>

#include "audit/audit.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"
#include "glimmo/file_problem.h"
#include "replay/replay.h"
#include "replay/text_view.h"

namespace glimmo::cli {

namespace {

struct ReplayOptions {
    std::string gameFile;
    std::string recordFile;
    std::string outputFile = "replay.html";
    std::string title;
    bool text = false;
    // Stays 0 when --turn is not given; the option itself accepts only 1 and up, so 0 cannot be
    // asked for.
    std::int32_t turn = 0;
};

// A record is shown only when it is what the judge writes for the game: the
// audit's verdict otherwise, as glimmo audit gives it.
int runReplay(const ReplayOptions& options) {
    const audit::AuditVerdict verdict =
        audit::auditFiles(options.gameFile, options.recordFile, std::nullopt);
    if (verdict.status != audit::AuditVerdict::Status::Clean) {
        std::cerr << "glimmo replay: " << verdict.text << std::endl;
        // The audit's status value doubles as the exit status, so the enumerators' numbers are
        // part of the command's interface.
        return static_cast<int>(verdict.status);
    }
    try {
        if (options.text) {
            // Colour depends on standard output being a terminal as well as on NO_COLOR, so the
            // raw value of the variable, null when unset, is handed on.
            const bool colour =
                replay::wantColour(::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"));
            replay::printReplayText(options.gameFile, options.recordFile, options.turn, colour,
                                    std::cout);
            std::cout.flush();
            return kSucceeded;
        }
        // The game file's name alone: a path of this machine tells the
        // page's readers nothing.
        const std::string title =
            options.title.empty()
                ? "Replay of " + std::filesystem::path(options.gameFile).filename().string()
                : options.title;
        // Has to come before the page is written, since FILE may lie in a directory that does not
        // exist yet.
        makeParentDirectories(options.outputFile);
        replay::makeReplayPage(options.gameFile, options.recordFile, options.outputFile, title);
        std::cout << options.outputFile << std::endl;
        return kSucceeded;
    } catch (const replay::RecordRefused& refused) {
        // A refused record counts as a failed check, while unreadable input and file system errors
        // below give kUnusable; scripts can tell the two apart by the exit status.
        std::cerr << "glimmo replay: " << refused.what() << std::endl;
        return kCheckFailed;
    } catch (const replay::ReplayInputError& error) {
        std::cerr << "glimmo replay: " << error.what() << std::endl;
        return kUnusable;
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "glimmo replay: " << fileProblem(error) << std::endl;
        return kUnusable;
    }
}

}  // namespace

// The callback runs during app.parse, after this function has returned. The options are therefore
// held by a shared_ptr that the callback copies, and status must be a variable that outlives the
// parse.
void addReplayCommand(CLI::App& glimmo, int& status) {
    auto options = std::make_shared<ReplayOptions>();
    auto* command = glimmo.add_subcommand(
        "replay",
        "Watch a game turn by turn and wave by wave: a self-contained HTML page, or text");
    command->add_option("GAME", options->gameFile, "The game description file")->required();
    command->add_option("RECORD", options->recordFile, "The game's record (zaznam.txt)")
        ->required();
    auto* output = command
                       ->add_option("-o,--output", options->outputFile,
                                    "Write the page to FILE, creating its directory")
                       ->type_name("FILE")
                       ->capture_default_str();
    auto* title = command
                      ->add_option("--title", options->title,
                                   "The page's title (default: Replay of the game file's name)")
                      ->type_name("TEXT");
    auto* text = command->add_flag("--text", options->text,
                                   "Print the turns on the terminal instead of writing a page");
    command->add_option("--turn", options->turn, "With --text: print only turn N (from 1)")
        ->type_name("N")
        ->check(wholeNumber(1, std::numeric_limits<std::int32_t>::max()))
        ->needs(text);
    // Only an --output given on the command line clashes with --text; the default replay.html does
    // not count as given.
    output->excludes(text);
    title->excludes(text);
    command->callback([options, &status] { status = runReplay(*options); });
}

}  // namespace glimmo::cli
