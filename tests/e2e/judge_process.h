#pragma once

#include <filesystem>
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

// A temporary directory for one case, removed with everything in it at the end:
// root() holds the case's own files, game() (root()/hra) is the judge's working
// directory.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix = "glimmo_e2e");
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path root() const { return root_; }
    std::filesystem::path game() const { return root_ / "hra"; }

private:
    std::filesystem::path root_;
};

using test_support::readFile;
using test_support::writeFile;

}  // namespace glimmo::e2e
