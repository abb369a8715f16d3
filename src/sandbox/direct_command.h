#pragma once

// A turn's command that the shell would run as one program found by PATH,
// run by the same search without starting the shell: the shell's start is
// most of a turn's cost. Anything the shell would do more (quoting,
// expansion, redirection, several commands, its own builtins) is left to it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmo::sandbox {

// The command's words when it is a plain list of words separated by blanks
// whose first is neither an assignment nor a word the shell answers itself
// (a reserved word or a builtin); nothing otherwise.
std::optional<std::vector<std::string>> plainCommandWords(std::string_view command);

// The paths the shell tries, in its order, for the program `name`: the name
// itself when it holds a slash, else the name in each directory of PATH (an
// empty one the working directory). Nothing where PATH is missing from
// `environment` or asks the shell for more than a search (a `%`).
std::optional<std::vector<std::string>> programPaths(const std::string& name,
                                                     const std::vector<std::string>& environment);

// The environment, NAME=VALUE in its order, that /bin/sh started in the
// working directory passes on to every program it runs, learned by having it
// run `env -0` once; nothing when it cannot be learned, or when the shell
// passes on anything that depends on the program (a `_` naming env).
std::optional<std::vector<std::string>> shellEnvironment();

// A command made ready to run without the shell: what it needs is prepared
// before the command's limits are set, as nothing may be allocated after.
class DirectCommand {
public:
    // Nothing when the shell is needed.
    static std::optional<DirectCommand> prepare(std::string_view command,
                                                const std::vector<std::string>& environment);

    // Becomes the program at the first of its paths that the system runs.
    // Returns only where none does, or where one is a file the shell itself
    // would read as a script: the shell is then to run the command, and so
    // says what it says of it.
    void execute() const;

private:
    std::vector<std::string> words_;
    std::vector<std::string> environment_;
    std::vector<std::string> paths_;
    std::vector<char*> arguments_;
    std::vector<char*> variables_;
};

}  // namespace glimmo::sandbox
