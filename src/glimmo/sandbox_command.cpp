#include <iostream>
#include <memory>

#include "glimmo/commands.h"
#include "sandbox/sandbox.h"

namespace glimmo::cli {

void addSandboxCommand(CLI::App& glimmo, int& status) {
    auto* command = glimmo.add_subcommand(
        "sandbox",
        "Run COMMAND in a bubblewrap sandbox: system files read-only, the current directory "
        "the only place it may write, no network, its own processes, bounded resources");
    auto request = std::make_shared<sandbox::SandboxRequest>();
    command
        ->add_option("--allow", request->allowedPaths,
                     "Make PATH visible read-only (the player's program and data)")
        ->type_name("PATH")
        ->allow_extra_args(false);
    command
        ->add_option("--memory", request->limits.memoryMib, "Address space of each process, in MiB")
        ->type_name("MIB")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command
        ->add_option("--processes", request->limits.processes,
                     "Processes and threads, all together")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command
        ->add_option("--file-size", request->limits.fileSizeMib,
                     "Size of any one file written, in MiB")
        ->type_name("MIB")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->add_option("command", request->command, "The command and its arguments, after --")
        ->required()
        ->type_name("COMMAND...");
    command->positionals_at_end();
    command->callback([request, &status] {
        std::string err;
        status = sandbox::runSandboxed(*request, err);
        if (!err.empty()) {
            std::cerr << err << std::endl;
        }
    });
}

}  // namespace glimmo::cli
