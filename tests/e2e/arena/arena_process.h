#pragma once

// Runs the built glimmo (through the emulator when there is one) in a working
// directory, at once or in the background, and finds processes left behind.

#include <sys/types.h>

#include <string>
#include <vector>

namespace glimmo::e2e {

struct ProgramResult {
    int exitStatus = -1;  // 128 + signal number when killed
    std::string out;
    std::string err;
};

// The command that runs `program` through the build's emulator, if any.
std::vector<std::string> emulated(const std::string& program);

// Starts the command in `directory`, standard input /dev/null, standard output
// and error into the two files. Returns the pid.
pid_t startProgram(const std::vector<std::string>& command, const std::string& directory,
                   const std::string& outPath, const std::string& errPath);

// Waits for it; the exit status, 128 + signal when killed.
int waitForProgram(pid_t pid);

// Runs the command to its end and returns what it printed.
ProgramResult runToEnd(const std::vector<std::string>& command, const std::string& directory);

// The processes (other than this one) whose command line or working directory
// names something under `root`.
std::vector<pid_t> processesUnder(const std::string& root);

// Waits up to `seconds` for processesUnder(root) to be empty; returns what is left.
std::vector<pid_t> processesLeftUnder(const std::string& root, double seconds);

}  // namespace glimmo::e2e
