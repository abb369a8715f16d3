#pragma once

// The command line handed to the judge for a player: as given, or wrapped in
// `glimmo sandbox` so that the player runs sandboxed.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"

namespace glimmo::arena {

// The text as one word of the shell: in single quotes, each quote inside
// written as '\''.
std::string shellQuote(const std::string& text);

// The regular files that the command's words name (absolute, or relative to
// `workingDirectory`), outside the system's own directories, each once, in the
// order found, with links resolved: what the player's program needs to see.
// Only the files: their directories may hold what the player must not read.
std::vector<std::string> playerProgramFiles(const std::string& command,
                                            const std::string& workingDirectory);

// `GLIMMO sandbox --allow PATH... [limits] -- sh -c 'COMMAND'`, every part
// quoted; of the limits, only those that differ from the sandbox's defaults.
std::string sandboxedCommand(const std::string& glimmo, const std::string& command,
                             const std::vector<std::string>& allowed,
                             const sandbox::SandboxLimits& limits);

}  // namespace glimmo::arena
