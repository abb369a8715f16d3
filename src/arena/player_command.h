#pragma once

// The command line handed to the judge for a player: as given, or wrapped in
// `glimmo sandbox` so that the player runs sandboxed.

#include <optional>
#include <string>
#include <vector>

namespace glimmo::arena {

struct SandboxLimits {
    std::optional<int> memoryMib;
    std::optional<int> processes;
    std::optional<int> fileSizeMib;
};

// The text as one word of the shell: in single quotes, each quote inside
// written as '\''.
std::string shellQuote(const std::string& text);

// The directories of the files that the command's words name (absolute, or
// relative to `workingDirectory`), outside the system's own directories, each
// once, in the order found: what the player's program needs to see.
std::vector<std::string> playerProgramDirectories(const std::string& command,
                                                  const std::string& workingDirectory);

// `GLIMMO sandbox --allow DIR... [limits] -- sh -c 'COMMAND'`, every part quoted.
std::string sandboxedCommand(const std::string& glimmo, const std::string& command,
                             const std::vector<std::string>& allowed, const SandboxLimits& limits);

}  // namespace glimmo::arena
