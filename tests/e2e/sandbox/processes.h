/*
 * Takes one pass over /proc and gives a "pid: command line" string for each match, so callers can
 * test for leftovers or search the text.
 */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace glimmo::e2e {

// Every process whose command line holds `token`.
inline std::vector<std::string> processesHolding(const std::string& token) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips entries such as "self", which would list the calling process twice.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string commandLine;
        try {
            commandLine = test_support::readFile(entry.path().string() + "/cmdline");
        } catch (const std::exception&) {
            continue;  // ended meanwhile
        }
        for (char& c : commandLine) {
            // Arguments end in NUL; as spaces, "sh\0-c\0sleep 60\0" can be searched as "sh -c
            // sleep 60 ".
            c = c == '\0' ? ' ' : c;
        }
        // Zombies have an empty command line, so a non-empty token passes them over.
        if (commandLine.find(token) != std::string::npos) {
            found.push_back(name + ": " + commandLine);
        }
    }
    return found;
}

}  // namespace glimmo::e2e
