/*
 * Starts an arena directory or takes up an existing one, with the plan file deciding which. When
 * that file cannot be opened, the directory is checked, created and given the plan; otherwise the
 * kept plan is combined with the requested one and written back only if the outcome differs from
 * what was kept.
 */
#include "arena/arena_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/results_file.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

void syncPath(const fs::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Written beside, synced and renamed, so that arena.json is whole or absent.
void writePlanFile(const ArenaPlan& plan, const fs::path& directory) {
    // Kept in the same directory because a rename replaces its target atomically only within one
    // file system.
    const fs::path temporary = directory / (std::string(kPlanFile) + ".tmp");
    {
        // The scope closes the stream before the sync; a failed flush throws while arena.json is
        // still untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << planToJson(plan);
        if (!out.flush()) {
            throw ArenaError("cannot write " + temporary.string());
        }
    }
    // The bytes must reach the disk before the name points at them, and the directory is synced
    // last so that the rename itself survives a crash.
    syncPath(temporary, O_RDONLY);
    fs::rename(temporary, directory / kPlanFile);
    syncPath(directory, O_RDONLY | O_DIRECTORY);
}

// The complete results that results.csv holds now (a torn last line left out).
std::uint64_t resultRows(const fs::path& directory) {
    const fs::path results = directory / kResultsFile;
    std::uint64_t rows = 0;
    if (fs::exists(results)) {
        readResults(results.string(), [&rows](const GameResult&) { ++rows; });
    }
    return rows;
}

void makeArenaDirectory(const ArenaPlan& plan, const fs::path& root) {
    const std::string directory = root.string();
    if (fs::exists(root)) {
        if (!fs::is_directory(root)) {
            throw ArenaError(directory + " is not a directory");
        }
        for (const auto& entry : fs::directory_iterator(root)) {
            // A first start stopped before its rename leaves only the temporary file, so this one
            // name is let through and writePlanFile then overwrites it.
            if (entry.path().filename() != std::string(kPlanFile) + ".tmp") {
                throw ArenaError(directory + " is not empty and holds no " + kPlanFile +
                                 ": not an arena directory");
            }
        }
    }
    fs::create_directories(root);
    writePlanFile(plan, root);
}

}  // namespace

std::optional<ArenaPlan> readPlanFile(const std::string& directory) {
    std::ifstream in(fs::path(directory) / kPlanFile, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return planFromJson({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

ArenaPlan prepareArenaDirectory(const ArenaPlan& plan, const std::string& directory,
                                const ResumeRequest& resume) {
    const fs::path root = directory;
    const std::optional<ArenaPlan> kept = readPlanFile(directory);
    if (!kept) {
        // Refused before makeArenaDirectory runs, so a mistaken rerun creates nothing.
        if (!resume.rerun.empty()) {
            throw ArenaError("--rerun " + resume.rerun.front() + ": " + directory +
                             " holds no arena yet");
        }
        makeArenaDirectory(plan, root);
        return plan;
    }
    // results.csv is read only for a rerun; any other resume passes 0 rows.
    const std::uint64_t rows = resume.rerun.empty() ? 0 : resultRows(root);
    const ArenaPlan resumed = resumedPlan(*kept, plan, resume, rows, directory);
    if (resumed != *kept) {
        writePlanFile(resumed, root);
    }
    return resumed;
}

}  // namespace glimmo::arena
