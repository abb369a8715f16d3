#include "arena/player_command.h"

#include <algorithm>
#include <filesystem>

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// Directories the sandbox shows anyway (the system's programs and libraries).
bool isSystemDirectory(const fs::path& directory) {
    for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/etc"}) {
        const fs::path root = system;
        auto [rootEnd, _] =
            std::mismatch(root.begin(), root.end(), directory.begin(), directory.end());
        if (rootEnd == root.end()) {
            return true;
        }
    }
    return false;
}

// The command's words as the shell splits them, quotes and backslashes taken
// away (no expansion: a word with $ or * stays as written).
std::vector<std::string> shellWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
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
                quote = c;
            } else if (c == '\\' && i + 1 < command.size()) {
                word += command[++i];
            } else {
                word += c;
            }
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::vector<std::string> playerProgramFiles(const std::string& command,
                                            const std::string& workingDirectory) {
    std::vector<std::string> files;
    for (const auto& word : shellWords(command)) {
        fs::path path = word;
        if (path.is_relative()) {
            path = fs::path(workingDirectory) / path;
        }
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            continue;
        }
        const fs::path file = fs::canonical(path, error);
        if (error || isSystemDirectory(file.parent_path())) {
            continue;
        }
        if (std::find(files.begin(), files.end(), file.string()) == files.end()) {
            files.push_back(file.string());
        }
    }
    return files;
}

std::string sandboxedCommand(const std::string& glimmo, const std::string& command,
                             const std::vector<std::string>& allowed, const SandboxLimits& limits) {
    std::string line = shellQuote(glimmo) + " sandbox";
    for (const auto& path : allowed) {
        line += " --allow " + shellQuote(path);
    }
    if (limits.memoryMib) {
        line += " --memory " + std::to_string(*limits.memoryMib);
    }
    if (limits.processes) {
        line += " --processes " + std::to_string(*limits.processes);
    }
    if (limits.fileSizeMib) {
        line += " --file-size " + std::to_string(*limits.fileSizeMib);
    }
    if (limits.diskMib) {
        line += " --disk " + std::to_string(*limits.diskMib);
    }
    return line + " -- sh -c " + shellQuote(command);
}

}  // namespace glimmo::arena
