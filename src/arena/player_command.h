#pragma once

// What a player's command names, and the program that runs the judge of a
// sandboxed player's game: `glimmo sandbox --per-game`.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"

namespace glimmo::arena {

// The regular files that the command's words name (absolute, or relative to
// `workingDirectory`), outside the system's own directories, each once, in the
// order found, with links resolved: what the player's program needs to see.
// Only the files: their directories may hold what the player must not read.
std::vector<std::string> playerProgramFiles(const std::string& command,
                                            const std::string& workingDirectory);

// The command as the host's shell would run it, for a sandbox, whose PATH
// holds only the system's directories: when its first word is a plain name
// (no builtin or keyword of the shell) that `hostPath` (a PATH value) finds,
// that word is replaced by the program's absolute path, quoted. Otherwise the
// command as given.
std::string commandByHostPath(const std::string& command, const std::string& hostPath);

// The words that run a command in a sandbox: `GLIMMO sandbox [--per-game]
// --allow PATH... --env NAME... [limits] --`; of the limits, only those that
// differ from the sandbox's defaults. With `perGame` the words come before the
// judge's own, for a sandboxed player's game, which runs in one sandbox of its
// own.
std::vector<std::string> sandboxWords(const std::string& glimmo, bool perGame,
                                      const std::vector<std::string>& allowed,
                                      const std::vector<std::string>& passedVariables,
                                      const sandbox::SandboxLimits& limits);

}  // namespace glimmo::arena
