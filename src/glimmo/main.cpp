// glimmo: the companion program of glimmo_judge, one command with subcommands.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"
#include "sandbox/stage.h"

int main(int argc, char** argv) {
    // The stage of `glimmo sandbox`, run inside the sandbox; checked before
    // anything else, so that it starts cheaply. Its exit status is the
    // command's alone: no exit handler of this process may change it.
    if (argc > 1 && std::string_view(argv[1]) == glimmo::sandbox::kStageArgument) {
        std::_Exit(glimmo::sandbox::runStage(std::vector<std::string>(argv + 2, argv + argc)));
    }
    CLI::App app{
        "glimmo: fresh games, record audits, replays, arenas, a sandbox and turns run again for "
        "glimmo_judge",
        "glimmo"};
    // Set before the subcommands are added, which take it over.
    app.formatter(std::make_shared<glimmo::cli::HelpLayout>());
    app.set_version_flag("-V,--version", "glimmo " GLIMMO_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    int status = 0;
    glimmo::cli::addGenCommand(app, status);
    glimmo::cli::addAuditCommand(app, status);
    glimmo::cli::addReplayCommand(app, status);
    glimmo::cli::addSandboxCommand(app, status);
    glimmo::cli::addArenaCommand(app, status);
    glimmo::cli::addTurnCommand(app, status);
    // After the subcommands, which would take it over.
    app.footer("'glimmo help COMMAND' or 'glimmo COMMAND --help' tells more of each command.");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (glimmo::cli::printHelpAsked(app, arguments)) {
        return glimmo::cli::kSucceeded;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {  // --help, --version
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        std::cerr << glimmo::cli::badCommandLine(app, error, arguments) << std::endl;
        return glimmo::cli::kUnusable;
    }
    return status;
}
