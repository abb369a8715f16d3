/*
 * Decides whether a command is plain enough that the shell would merely look up one program, and
 * then runs it with execve instead. DirectCommand::prepare splits the command, lists the candidate
 * paths from the given environment's PATH and builds the pointer arrays; execute later walks them
 * without allocating. Where a step cannot follow the shell it yields nothing, which leaves the
 * command to /bin/sh. shellEnvironment asks a real shell once for the variables it hands to its
 * programs, the form that prepare takes.
 */
#include "sandbox/direct_command.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/file_descriptor.h"
#include "process/wait.h"
#include "sandbox/shell_quote.h"

namespace glimmo::sandbox {

namespace {

// The words that /bin/sh (dash) answers itself before any PATH search: its
// reserved words and its builtins.
constexpr std::array<std::string_view, 56> kShellsOwnWords = {
    "!",     ".",       ":",       "[",        "alias", "bg",       "break",  "case",
    "cd",    "chdir",   "command", "continue", "do",    "done",     "echo",   "elif",
    "else",  "esac",    "eval",    "exec",     "exit",  "export",   "false",  "fc",
    "fg",    "fi",      "for",     "getopts",  "hash",  "if",       "in",     "jobs",
    "kill",  "local",   "printf",  "pwd",      "read",  "readonly", "return", "set",
    "shift", "test",    "then",    "times",    "trap",  "true",     "type",   "ulimit",
    "umask", "unalias", "unset",   "until",    "wait",  "while",    "{",      "}"};

bool isShellsOwnWord(std::string_view word) {
    return std::find(kShellsOwnWords.begin(), kShellsOwnWords.end(), word) != kShellsOwnWords.end();
}

std::vector<std::string> splitAtBlanks(std::string_view command) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = command.find_first_not_of(" \t", start)) != std::string_view::npos) {
        // The last word has no blank after it, so npos is cut down to the size. For " ls  -l" the
        // passes take 1 to 3, \"ls\", and 5 to 7, \"-l\".
        const std::size_t end = std::min(command.find_first_of(" \t", start), command.size());
        words.emplace_back(command.substr(start, end - start));
        start = end;
    }
    return words;
}

std::optional<std::string> variable(const std::vector<std::string>& environment,
                                    std::string_view name) {
    for (const std::string& entry : environment) {
        // The '=' must follow the name at once, so that PATHS=x is not taken for PATH. The size is
        // compared first to keep that index in range; the first of several matching entries wins.
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

// The pointers lead into the strings' own buffers, so the vector must neither grow nor have its
// strings changed while they are in use. The null at the end is what execve needs to find the end
// of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::optional<std::vector<std::string>> plainCommandWords(std::string_view command) {
    // Leaves at least one word for front() below.
    if (command.find_first_not_of(" \t") == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> words = splitAtBlanks(command);
    const bool plain = std::all_of(words.begin(), words.end(),
                                   [](const std::string& word) { return isPlainWord(word); });
    const std::string& program = words.front();
    // Only a name without a slash can be a builtin: \"test\" is left to the shell, \"./test\" is a
    // file to run.
    if (!plain || program.find('=') != std::string::npos ||
        (program.find('/') == std::string::npos && isShellsOwnWord(program))) {
        return std::nullopt;
    }
    return words;
}

std::optional<std::vector<std::string>> programPaths(const std::string& name,
                                                     const std::vector<std::string>& environment) {
    if (name.find('/') != std::string::npos) {
        return std::vector<std::string>{name};
    }
    const std::optional<std::string> path = variable(environment, "PATH");
    if (!path || path->find('%') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (;;) {
        // For ls, a PATH of /bin::/usr/bin gives /bin/ls, ls and /usr/bin/ls. A colon at the very
        // end still yields one last empty entry, as start then equals the size.
        const std::size_t end = std::min(path->find(':', start), path->size());
        const std::string directory = path->substr(start, end - start);
        paths.push_back(directory.empty() ? name : directory + "/" + name);
        if (end == path->size()) {
            return paths;
        }
        start = end + 1;
    }
}

std::optional<std::vector<std::string>> shellEnvironment() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    process::FileDescriptor reading(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        // The duplicate lacks the close-on-exec flag, so env can write to it after the pipe's own
        // ends have closed at the exec.
        if (dup2(ends[1], STDOUT_FILENO) < 0) {
            _exit(process::kNotRunStatus);
        }
        // The shell's exec puts env in its own place, and -0 ends each entry with a null byte, so
        // that values holding newlines can still be told apart.
        execl("/bin/sh", "sh", "-c", "exec env -0", static_cast<char*>(nullptr));
        _exit(process::kNotRunStatus);
    }
    // Without this the parent would itself keep the pipe open for writing, and the reading below
    // would never come to its end.
    close(ends[1]);
    if (child < 0) {
        return std::nullopt;
    }
    std::string listed;
    // Read before waiting: a list larger than the pipe holds would otherwise block the child while
    // the parent waits for it.
    const bool read = process::readAll(reading.get(), listed);
    // The wait stands first so that the child is reaped even when reading failed. The check for a
    // final null byte rejects a list cut short and guarantees that the search below finds an end
    // for each entry.
    if (process::wait(child) != 0 || !read || (!listed.empty() && listed.back() != '\0')) {
        return std::nullopt;
    }
    std::vector<std::string> environment;
    for (std::size_t start = 0; start < listed.size();) {
        const std::size_t end = listed.find('\0', start);
        environment.push_back(listed.substr(start, end - start));
        start = end + 1;
    }
    // A shell that names in `_` each program it runs (not dash, which passes
    // `_` on as it came) passes on something else to each.
    const std::optional<std::string> lastProgram = variable(environment, "_");
    if (lastProgram && lastProgram->ends_with("env")) {
        return std::nullopt;
    }
    return environment;
}

std::optional<DirectCommand> DirectCommand::prepare(std::string_view command,
                                                    const std::vector<std::string>& environment) {
    std::optional<std::vector<std::string>> words = plainCommandWords(command);
    if (!words) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> paths = programPaths(words->front(), environment);
    if (!paths) {
        return std::nullopt;
    }
    DirectCommand direct;
    direct.words_ = std::move(*words);
    direct.environment_ = environment;
    direct.paths_ = std::move(*paths);
    // Built only once the strings are in their final vectors. Moving a vector hands over its
    // buffer and leaves the strings where they are, so the pointers survive the return; a copy's
    // pointers would still lead into the source.
    direct.arguments_ = pointersTo(direct.words_);
    direct.variables_ = pointersTo(direct.environment_);
    return direct;
}

void DirectCommand::execute() const {
    for (const std::string& path : paths_) {
        // Comes back only on failure. A missing or forbidden file leads on to the next path, but
        // ENOEXEC ends the search, as a later path would be a different program from the one the
        // shell settles on.
        execve(path.c_str(), arguments_.data(), variables_.data());
        if (errno == ENOEXEC) {
            return;
        }
    }
}

}  // namespace glimmo::sandbox
