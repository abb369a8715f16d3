/*
 * Bounds the number of processes through a pids cgroup made below the caller's own and named after
 * the caller's pid. Creation finds the parent, sweeps out cgroups whose owner is dead, then makes
 * the directory and writes its limit. A child joins through enter, and the object's destructor
 * kills the members and removes the directory. The pid in the name is what lets a later run tell
 * an abandoned cgroup from one in use.
 */
#include "sandbox/process_cgroup.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNamePrefix = "glimmo-sandbox-";
constexpr int kRemovalAttempts = 200;
constexpr auto kRemovalPause = std::chrono::milliseconds(5);

// The caller's own cgroup in the hierarchy that has the pids controller: the
// cgroup v1 "pids" hierarchy, or the unified (v2) one where it offers pids.
std::optional<fs::path> ownPidsCgroup() {
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    std::optional<fs::path> unified;
    while (std::getline(membership, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        // Each line reads id:controllers:path. "4:pids:/a/b" gives "pids" and "a/b"; the unified
        // hierarchy's "0::/a/b" gives an empty controller list. The leading slash has to go, as
        // joining an absolute path would discard the root before it.
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const fs::path path = fs::path(line.substr(second + 1)).relative_path();
        if (controllers == "pids" && fs::exists("/sys/fs/cgroup/pids" / path / "cgroup.procs")) {
            return "/sys/fs/cgroup/pids" / path;
        }
        if (controllers.empty()) {
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                // A child cgroup gets a pids.max file only when its parent lists pids here.
                std::ifstream available(fs::path(root) / path / "cgroup.subtree_control");
                std::string enabled;
                std::getline(available, enabled);
                if (enabled.find("pids") != std::string::npos) {
                    unified = fs::path(root) / path;
                    break;
                }
            }
        }
    }
    return unified;
}

bool writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    // Flushed before the check, because the kernel may reject the value only when it is written
    // out.
    out.flush();
    return static_cast<bool>(out);
}

// Signal 0 only tests for existence; EPERM means the process exists but belongs to someone else.
bool isAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::vector<pid_t> membersOf(const std::string& procsFile) {
    std::ifstream in(procsFile);
    std::vector<pid_t> members;
    long pid = 0;
    while (in >> pid) {
        members.push_back(static_cast<pid_t>(pid));
    }
    return members;
}

// Cgroups named after a sandbox process that no longer exists, left behind
// when that process was killed: whatever still runs in one is killed (a
// sandbox killed while it was being set up may leave its init waiting), and
// the empty cgroup is removed.
void removeAbandoned(const fs::path& parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kNamePrefix, 0) != 0) {
            continue;
        }
        const long owner = std::atol(name.c_str() + std::char_traits<char>::length(kNamePrefix));
        // A name without a number after the prefix gives 0 and is skipped; kill would take 0 as
        // the caller's own process group.
        if (owner > 0 && !isAlive(static_cast<pid_t>(owner))) {
            for (const pid_t member : membersOf((entry.path() / "cgroup.procs").string())) {
                kill(member, SIGKILL);
            }
            // Fails while killed members are still exiting; the directory then stays for a later
            // sweep.
            rmdir(entry.path().c_str());
        }
    }
}

}  // namespace

std::optional<ProcessCgroup> ProcessCgroup::create(std::int64_t maxProcesses) {
    const std::optional<fs::path> parent = ownPidsCgroup();
    if (!parent) {
        return std::nullopt;
    }
    removeAbandoned(*parent);
    const fs::path directory = *parent / (kNamePrefix + std::to_string(getpid()));
    // An existing directory bears this process's own pid, so the sweep took its owner for alive
    // and left it. It is reused and its limit overwritten.
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // Owned from here on, so a failure to write the limit removes the directory again on return.
    ProcessCgroup cgroup(directory.string());
    if (!writeText(directory / "pids.max", std::to_string(maxProcesses))) {
        return std::nullopt;
    }
    return cgroup;
}

ProcessCgroup::ProcessCgroup(std::string directory)
    : directory_(std::move(directory)), procsFile_(directory_ + "/cgroup.procs") {}

ProcessCgroup::ProcessCgroup(ProcessCgroup&& other) noexcept
    : directory_(std::move(other.directory_)), procsFile_(std::move(other.procsFile_)) {
    // An empty directory_ marks an object that owns nothing; without this, the moved-from object
    // could remove the cgroup still in use.
    other.directory_.clear();
}

ProcessCgroup::~ProcessCgroup() {
    if (directory_.empty()) {
        return;
    }
    // Members are read afresh on each attempt, as one may have forked before it died. The pauses
    // add up to about one second (200 times 5 ms), after which the directory is left behind.
    for (int attempt = 0; attempt < kRemovalAttempts; ++attempt) {
        for (const pid_t member : membersOf(procsFile_)) {
            kill(member, SIGKILL);
        }
        if (rmdir(directory_.c_str()) == 0 || errno == ENOENT) {
            return;
        }
        std::this_thread::sleep_for(kRemovalPause);  // members still dying
    }
}

bool ProcessCgroup::enter() const {
    const int descriptor = open(procsFile_.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // Writing 0 stands for the writing process, so the child needs no pid formatted. The path was
    // built in the constructor, which keeps allocation out of the time between fork and exec.
    const bool written = write(descriptor, "0\n", 2) == 2;
    close(descriptor);
    return written;
}

}  // namespace glimmo::sandbox
