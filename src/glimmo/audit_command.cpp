#include "glimmo/commands.h"

namespace glimmo::cli {

void addAuditCommand(CLI::App& glimmo, int& status) {
    auto* command = glimmo.add_subcommand("audit", "(not built yet)");
    command->callback([&status] { status = 2; });
}

}  // namespace glimmo::cli
