#pragma once

// The subcommands of `glimmo`. Each adds itself, with its options, to the
// program's command line; when it is the one given, its callback runs it and
// leaves the exit status in `status` (0 done, 1 a verdict against the input,
// 2 a file that cannot be read or a bad option).

#include <CLI/CLI.hpp>

#include <filesystem>

namespace glimmo::cli {

// This program's own executable, absolute; empty when it cannot be found.
std::filesystem::path thisProgram();

void addGenCommand(CLI::App& glimmo, int& status);
void addAuditCommand(CLI::App& glimmo, int& status);
void addReplayCommand(CLI::App& glimmo, int& status);
void addSandboxCommand(CLI::App& glimmo, int& status);
void addArenaCommand(CLI::App& glimmo, int& status);
void addTurnCommand(CLI::App& glimmo, int& status);

}  // namespace glimmo::cli
