#include "glimmo/commands.h"

namespace glimmo::cli {

void addGenCommand(CLI::App& glimmo, int& status) {
    auto* command = glimmo.add_subcommand("gen", "(not built yet)");
    command->callback([&status] { status = 2; });
}

}  // namespace glimmo::cli
