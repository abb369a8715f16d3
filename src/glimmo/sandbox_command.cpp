#include <iostream>
#include <memory>

#include "glimmo/commands.h"
#include "sandbox/sandbox.h"

namespace glimmo::cli {

namespace {

// The judge's record, which it keeps open in its working directory for the
// whole game: the player must not see or change it.
constexpr const char* kJudgeRecord = "zaznam.txt";

}  // namespace

void addSandboxCommand(CLI::App& glimmo, int& status) {
    auto* command = glimmo.add_subcommand(
        "sandbox",
        "Run COMMAND in a bubblewrap sandbox: system files read-only, a copy of the current "
        "directory the only place it may write (its changes copied back, zaznam.txt and each "
        "--private name never seen nor changed), no network, its own processes, its output "
        "through pipes, bounded resources");
    auto request = std::make_shared<sandbox::SandboxRequest>();
    command
        ->add_option("--allow", request->allowedPaths,
                     "Make PATH visible read-only (the player's program and data)")
        ->type_name("PATH")
        ->allow_extra_args(false);
    command
        ->add_option("--private", request->privateNames,
                     "A NAME in the current directory that the command neither sees nor changes "
                     "(zaznam.txt always is)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    command
        ->add_option("--memory", request->limits.memoryMib,
                     "Memory, in MiB: each process's address space; as root also all processes "
                     "and in-memory files together, otherwise /tmp and /dev/shm within it")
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
    command
        ->add_option("--disk", request->limits.diskMib,
                     "All that the working directory may hold, in MiB")
        ->type_name("MIB")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->add_option("command", request->command, "The command and its arguments, after --")
        ->required()
        ->type_name("COMMAND...");
    command->positionals_at_end();
    command->callback([request, &status] {
        request->privateNames.emplace_back(kJudgeRecord);
        try {
            status = sandbox::runSandboxed(*request);
        } catch (const sandbox::SandboxRefused& refused) {
            std::cerr << refused.what() << std::endl;
            status = sandbox::kRefusedStatus;
        }
    });
}

}  // namespace glimmo::cli
