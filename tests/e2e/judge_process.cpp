/*
 * Runs a child process to its end with its standard streams tied to files, then reads the two
 * output files back into strings. Because files take the output, nothing has to drain it while the
 * child runs. ScratchDirectory supplies a fresh directory for such runs and deletes it in its
 * destructor.
 */
#include "e2e/judge_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "process/spawn.h"
#include "process/wait.h"

namespace glimmo::e2e {

namespace {

// A file opened for the program's standard stream, closed again here.
class StreamFile {
public:
    StreamFile(const std::string& path, int flags)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
        // A throwing constructor skips the destructor, so close never sees -1.
        if (fd_ < 0) {
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~StreamFile() { ::close(fd_); }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

JudgeRun runProgram(const std::string& emulator, const std::string& program,
                    const std::vector<std::string>& arguments, const std::string& directory,
                    const std::string& captureDirectory) {
    process::SpawnOptions options;
    if (!emulator.empty()) {
        options.command.push_back(emulator);
    }
    options.command.push_back(program);
    options.command.insert(options.command.end(), arguments.begin(), arguments.end());
    options.directory = directory;
    // The names are fixed and O_TRUNC empties them, so runs sharing a capture directory must
    // follow one another.
    const std::string outPath = captureDirectory + "/stdout";
    const std::string errPath = captureDirectory + "/stderr";
    const StreamFile input("/dev/null", O_RDONLY);
    const StreamFile out(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    const StreamFile err(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    options.descriptors = {
        {input.fd(), STDIN_FILENO}, {out.fd(), STDOUT_FILENO}, {err.fd(), STDERR_FILENO}};
    JudgeRun run;
    // The wait must precede both reads, or they could see partial output.
    run.exitStatus = process::shellStatus(process::wait(process::spawn(options)));
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
    // mkdtemp overwrites the six X in place, so pattern afterwards holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    std::filesystem::create_directory(game());
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace glimmo::e2e
