// glimmo: the companion program of glimmo_judge, one command with subcommands.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "glimmo/commands.h"
#include "sandbox/stage.h"

namespace {

constexpr int kBadUsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
    // The stage of `glimmo sandbox`, run inside the sandbox; checked before
    // anything else, so that it starts cheaply. Its exit status is the
    // command's alone: no exit handler of this process may change it.
    if (argc > 1 && std::string_view(argv[1]) == glimmo::sandbox::kStageArgument) {
        std::_Exit(glimmo::sandbox::runStage(std::vector<std::string>(argv + 2, argv + argc)));
    }
    CLI::App app{
        "glimmo: fresh games, record audits, replays, arenas and a sandbox for glimmo_judge",
        "glimmo"};
    app.set_version_flag("--version", "glimmo " GLIMMO_VERSION);
    app.require_subcommand(1);
    int status = 0;
    glimmo::cli::addGenCommand(app, status);
    glimmo::cli::addAuditCommand(app, status);
    glimmo::cli::addReplayCommand(app, status);
    glimmo::cli::addSandboxCommand(app, status);
    glimmo::cli::addArenaCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {  // --help, --version
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        std::cerr << "glimmo: " << error.what() << " (see 'glimmo --help')" << std::endl;
        return kBadUsageStatus;
    }
    return status;
}
