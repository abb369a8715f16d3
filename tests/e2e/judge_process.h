#pragma once

#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace glimmo::e2e {

struct JudgeRun {
    int exitStatus = -1;  // 128 + signal number when the judge was killed
    std::string out;
    std::string err;
};

// Runs `program arguments...` (through `emulator` unless that is empty) in the
// working directory `directory`, with standard input from /dev/null, and
// returns its exit status and everything it wrote on standard output and error.
JudgeRun runProgram(const std::string& emulator, const std::string& program,
                    const std::vector<std::string>& arguments, const std::string& directory,
                    const std::string& captureDirectory);

using test_support::readFile;
using test_support::writeFile;

}  // namespace glimmo::e2e
