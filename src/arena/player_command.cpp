/*
 * Works on a player's command as text, without running it. One part splits it into words as a
 * shell would and keeps those that name regular files outside the system's directories; another
 * swaps a plain first word for the absolute path found in a PATH value; the last builds the
 * argument list that goes before a command to run it in a sandbox. The functions share no state
 * and call none of each other, so a caller may use them in any order.
 */
#include "arena/player_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "sandbox/per_game_sandbox.h"
#include "sandbox/sandbox_limits.h"
#include "sandbox/shell_quote.h"
#include "sandbox/system_directories.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// The command's words as the shell splits them, quotes and backslashes taken
// away (no expansion: a word with $ or * stays as written).
std::vector<std::string> shellWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' sets this and adds no character, so an
    // empty word is still pushed.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                // Within double quotes a backslash escapes only $, `, " and itself; before any
                // other character it stays in the word, so "a\n" keeps both the backslash and the
                // n.
                quote = 0;
            } else if (c == '\\' && i + 1 < command.size() &&
                       std::string("$`\"\\").find(command[i + 1]) != std::string::npos) {
                word += command[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            inWord = true;
            if (c == '\'' || c == '"') {
                // A quote opens inside the current word without ending it: a'b c'd gives the
                // single word ab cd.
                quote = c;
            } else if (c == '\\' && i + 1 < command.size()) {
                word += command[++i];
            } else {
                word += c;
            }
        }
    }
    // The last word has no blank after it to push it; one whose quote was never closed is kept
    // too.
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// The shell's own words, which no PATH search finds: its keywords and the
// builtins that a program of the same name would not replace.
bool isShellWord(const std::string& word) {
    static const char* const kWords[] = {
        "!",     "{",      "}",      "case",  "do",       "done",    "elif",     "else",  "esac",
        "fi",    "for",    "if",     "in",    "then",     "until",   "while",    ".",     ":",
        "[",     "alias",  "bg",     "break", "cd",       "command", "continue", "echo",  "eval",
        "exec",  "exit",   "export", "false", "fg",       "getopts", "hash",     "jobs",  "kill",
        "local", "printf", "pwd",    "read",  "readonly", "return",  "set",      "shift", "test",
        "times", "trap",   "true",   "type",  "ulimit",   "umask",   "unalias",  "unset", "wait"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

}  // namespace

std::vector<std::string> playerProgramFiles(const std::string& command,
                                            const std::string& workingDirectory) {
    std::vector<std::string> files;
    for (const auto& word : shellWords(command)) {
        fs::path path = word;
        if (path.is_relative()) {
            path = fs::path(workingDirectory) / path;
        }
        // With an error code, a word that names nothing, such as an option, is skipped instead of
        // throwing.
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            continue;
        }
        // Links are resolved before the directory check, so a link elsewhere that leads into a
        // system directory is left out, and two links to one file give one entry.
        const fs::path file = fs::canonical(path, error);
        if (error || sandbox::isInSystemDirectory(file)) {
            continue;
        }
        if (std::find(files.begin(), files.end(), file.string()) == files.end()) {
            files.push_back(file.string());
        }
    }
    return files;
}

std::string commandByHostPath(const std::string& command, const std::string& hostPath) {
    const std::size_t start = command.find_first_not_of(" \t\n");
    if (start == std::string::npos) {
        return command;
    }
    // The word also ends at a shell operator, so in "prog;next" it is prog. The min turns "not
    // found" into the command's length.
    const std::size_t end = std::min(command.find_first_of(" \t\n;&|<>()", start), command.size());
    const std::string word = command.substr(start, end - start);
    // A slash, quote, $ or = makes the word not plain, so paths, expansions and assignments such
    // as A=1 leave the command unchanged.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
               c == '+';
    });
    if (!plain || isShellWord(word)) {
        return command;
    }
    std::size_t from = 0;
    // The bound includes the length so that the last entry, which no colon ends, is handled by the
    // same steps. For "/a:/b" the entries start at 0 and 3, then from becomes 6, past the length
    // of 5, and the loop ends.
    while (from <= hostPath.size()) {
        const std::size_t colon = std::min(hostPath.find(':', from), hostPath.size());
        const std::string directory = hostPath.substr(from, colon - from);
        from = colon + 1;
        if (directory.empty() || directory.front() != '/') {
            continue;  // a relative entry names nothing the same in the sandbox
        }
        const fs::path candidate = fs::path(directory) / word;
        std::error_code error;
        // A file without execute permission does not end the search; a later directory may still
        // hold one that can be run.
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            // Only the first word changes: leading blanks and everything from its end on are
            // copied as they were, since the shell has yet to interpret them.
            return command.substr(0, start) + sandbox::shellWord(candidate.string()) +
                   command.substr(end);
        }
    }
    return command;
}

std::vector<std::string> sandboxWords(const std::string& glimmo, bool perGame,
                                      const std::vector<std::string>& allowed,
                                      const std::vector<std::string>& passedVariables,
                                      const sandbox::SandboxLimits& limits) {
    std::vector<std::string> words = {glimmo, "sandbox"};
    if (perGame) {
        words.emplace_back(sandbox::kPerGameOption);
    }
    for (const auto& path : allowed) {
        words.insert(words.end(), {"--allow", path});
    }
    for (const auto& name : passedVariables) {
        words.insert(words.end(), {"--env", name});
    }
    // Each table entry holds a pointer to the limits field it sets, so one loop compares and
    // prints them all, in the table's order.
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        if (limits.*limit.field != limit.byDefault()) {
            words.insert(words.end(), {limit.option(), std::to_string(limits.*limit.field)});
        }
    }
    // Must stay last: the caller appends the command's own words after it, and those may begin
    // with a dash.
    words.emplace_back("--");
    return words;
}

}  // namespace glimmo::arena
