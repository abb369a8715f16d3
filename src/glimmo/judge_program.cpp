/*
 * Finds the judge program to run and counts the cores open to this process. Both answers come from
 * a chain of fallbacks: the core count ends at 1 and so is always usable, while the search for the
 * judge ends in an exception. A judge named by the caller is used or refused, with no search after
 * it.
 */
#include "glimmo/judge_program.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "arena/arena_error.h"
#include "glimmo/commands.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

namespace {

bool isExecutable(const fs::path& path) {
    std::error_code error;
    // A directory can pass the X_OK test too, so the file type is checked first.
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::string findJudge(const std::string& given) {
    if (!given.empty()) {
        if (!isExecutable(given)) {
            throw arena::ArenaError("--judge is not an executable program: " + given);
        }
        return fs::absolute(given).lexically_normal().string();
    }
    const fs::path beside = thisProgram().parent_path() / "glimmo_judge";
    // Without a known program path, beside would be a bare relative name, looked up in the current
    // directory.
    if (!thisProgram().empty() && isExecutable(beside)) {
        return beside.string();
    }
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty PATH entry means the current directory: "/bin::/opt" is searched as /bin, ".",
        // /opt.
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / "glimmo_judge";
        if (isExecutable(candidate)) {
            return fs::absolute(candidate).lexically_normal().string();
        }
    }
    throw arena::ArenaError(
        "glimmo_judge is neither beside glimmo nor on PATH; name it with --judge");
}

}  // namespace glimmo::cli
