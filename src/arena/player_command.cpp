#include "arena/player_command.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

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

std::vector<std::string> playerProgramDirectories(const std::string& command,
                                                  const std::string& workingDirectory) {
    std::vector<std::string> directories;
    std::istringstream words(command);
    std::string word;
    while (words >> word) {
        fs::path path = word;
        if (path.is_relative()) {
            path = fs::path(workingDirectory) / path;
        }
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            continue;
        }
        const fs::path directory = fs::weakly_canonical(path, error).parent_path();
        if (error || isSystemDirectory(directory)) {
            continue;
        }
        if (std::find(directories.begin(), directories.end(), directory.string()) ==
            directories.end()) {
            directories.push_back(directory.string());
        }
    }
    return directories;
}

std::string sandboxedCommand(const std::string& glimmo, const std::string& command,
                             const std::vector<std::string>& allowed, const SandboxLimits& limits) {
    std::string line = shellQuote(glimmo) + " sandbox";
    for (const auto& directory : allowed) {
        line += " --allow " + shellQuote(directory);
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
    return line + " -- sh -c " + shellQuote(command);
}

}  // namespace glimmo::arena
