#include "arena/player_command.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "sandbox/system_directories.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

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
        if (error || sandbox::isInSystemDirectory(file)) {
            continue;
        }
        if (std::find(files.begin(), files.end(), file.string()) == files.end()) {
            files.push_back(file.string());
        }
    }
    return files;
}

std::vector<std::string> sandboxedJudge(const std::string& glimmo,
                                        const std::vector<std::string>& allowed,
                                        const std::vector<std::string>& passedVariables,
                                        const sandbox::SandboxLimits& limits) {
    std::vector<std::string> words = {glimmo, "sandbox", "--per-game"};
    for (const auto& path : allowed) {
        words.insert(words.end(), {"--allow", path});
    }
    for (const auto& name : passedVariables) {
        words.insert(words.end(), {"--env", name});
    }
    const sandbox::SandboxLimits defaults;
    const struct {
        const char* option;
        std::int64_t value;
        std::int64_t byDefault;
    } bounds[] = {{"--memory", limits.memoryMib, defaults.memoryMib},
                  {"--processes", limits.processes, defaults.processes},
                  {"--file-size", limits.fileSizeMib, defaults.fileSizeMib},
                  {"--disk", limits.diskMib, defaults.diskMib},
                  {"--files", limits.files, defaults.files}};
    for (const auto& bound : bounds) {
        if (bound.value != bound.byDefault) {
            words.insert(words.end(), {bound.option, std::to_string(bound.value)});
        }
    }
    words.emplace_back("--");
    return words;
}

}  // namespace glimmo::arena
