/*
 * Bounds a sandbox through cgroup files: each limit is matched to the hierarchy that carries its
 * controller, a directory named after this process is made below the caller's own cgroup there,
 * and the limit's values are written into it. The object that create returns owns those
 * directories. A child joins them with enter, and the destructor kills what remains inside and
 * removes them. Since the names carry a process number, a later create in the same parent can
 * recognise directories whose maker has died and clear them first.
 */
#include "sandbox/sandbox_cgroups.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

// Creation and the clearing of abandoned cgroups both rely on this prefix being followed directly
// by the owner's process number.
constexpr const char* kNamePrefix = "glimmo-sandbox-";
// With the pause below, removal waits about one second at most: 200 times 5 ms.
constexpr int kRemovalAttempts = 200;
constexpr auto kRemovalPause = std::chrono::milliseconds(5);

struct Hierarchy {
    fs::path parent;  // the caller's own cgroup in it
    bool unified = false;
};

// The caller's own cgroup in the hierarchy that has `controller`: the cgroup
// v1 hierarchy of that name, or the unified (v2) one where it offers it.
std::optional<Hierarchy> ownCgroup(const std::string& controller) {
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    std::optional<Hierarchy> unified;
    while (std::getline(membership, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // The path in the line starts with a slash, and joining an absolute path would discard the
        // left side. So "4:memory:/user" becomes /sys/fs/cgroup/memory/user.
        const fs::path path = fs::path(line.substr(second + 1)).relative_path();
        const fs::path own = "/sys/fs/cgroup/" + controller;
        if (controllers == controller && fs::exists(own / path / "cgroup.procs")) {
            return Hierarchy{own / path, false};
        }
        // An empty controller list marks the v2 line. Its result is only remembered, so a v1
        // hierarchy on a later line still takes precedence.
        if (controllers.empty()) {
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                // A child cgroup gets a controller's files only if the parent enables it in
                // cgroup.subtree_control, so that file is what counts here.
                std::ifstream available(fs::path(root) / path / "cgroup.subtree_control");
                std::string enabled;
                std::getline(available, enabled);
                if (enabled.find(controller) != std::string::npos) {
                    unified = Hierarchy{fs::path(root) / path, true};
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
    // The kernel refuses a value at the write itself, so the buffer must be flushed before the
    // stream's state is tested.
    out.flush();
    return static_cast<bool>(out);
}

// Signal 0 only tests for existence; EPERM means the process exists but may not be signalled.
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
        // A suffix that is no number gives 0 and is passed over.
        if (owner > 0 && !isAlive(static_cast<pid_t>(owner))) {
            for (const pid_t member : membersOf((entry.path() / "cgroup.procs").string())) {
                kill(member, SIGKILL);
            }
            rmdir(entry.path().c_str());
        }
    }
}

bool applySettings(const fs::path& directory, const std::vector<CgroupSetting>& settings) {
    for (const CgroupSetting& setting : settings) {
        const fs::path file = directory / setting.file;
        if (fs::exists(file) && !writeText(file, setting.value)) {
            return false;
        }
    }
    return true;
}

// Members are read again on each attempt, as one may have forked since the last reading. The
// directory can be removed only once they have all gone.
void killAndRemove(const std::string& directory, const std::string& procsFile) {
    for (int attempt = 0; attempt < kRemovalAttempts; ++attempt) {
        for (const pid_t member : membersOf(procsFile)) {
            kill(member, SIGKILL);
        }
        if (rmdir(directory.c_str()) == 0 || errno == ENOENT) {
            return;
        }
        std::this_thread::sleep_for(kRemovalPause);  // members still dying
    }
}

}  // namespace

ControllerLimit processLimit(std::int64_t maxProcesses) {
    const std::string value = std::to_string(maxProcesses);
    return {"pids", {{"pids.max", value}}, {{"pids.max", value}}};
}

// Without swap accounting the swap settings are missing and left out; the
// memory limit comes first, as v1 refuses a memory+swap limit below it.
ControllerLimit memoryLimit(std::int64_t maxBytes) {
    const std::string value = std::to_string(maxBytes);
    // v1 limits memory and swap as one sum, v2 limits swap separately; an equal sum and a swap of
    // 0 both leave no swap beyond the limit.
    return {"memory",
            {{"memory.limit_in_bytes", value}, {"memory.memsw.limit_in_bytes", value}},
            {{"memory.max", value}, {"memory.swap.max", "0"}}};
}

// A quota equal to the period is one core: 100000 gives "100000 100000" in v2.
ControllerLimit processorLimit(std::int64_t periodMicroseconds) {
    const std::string period = std::to_string(periodMicroseconds);
    return {"cpu",
            {{"cpu.cfs_period_us", period}, {"cpu.cfs_quota_us", period}},
            {{"cpu.max", period + " " + period}},
            true};
}

std::optional<SandboxCgroups> SandboxCgroups::create(const std::vector<ControllerLimit>& limits) {
    // On an early return its destructor removes the directories recorded so far.
    SandboxCgroups cgroups;
    for (const ControllerLimit& limit : limits) {
        const std::optional<Hierarchy> hierarchy = ownCgroup(limit.controller);
        if (!hierarchy) {
            if (limit.optional) {
                continue;
            }
            return std::nullopt;
        }
        const fs::path directory = hierarchy->parent / (kNamePrefix + std::to_string(getpid()));
        // In a unified hierarchy several controllers lead to the same directory, which is made and
        // entered once but receives each one's settings.
        const bool known = std::find(cgroups.directories_.begin(), cgroups.directories_.end(),
                                     directory.string()) != cgroups.directories_.end();
        if (!known) {
            removeAbandoned(hierarchy->parent);
            if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
                return std::nullopt;
            }
            cgroups.directories_.push_back(directory.string());
            cgroups.procsFiles_.push_back((directory / "cgroup.procs").string());
        }
        if (!applySettings(directory, hierarchy->unified ? limit.v2 : limit.v1) &&
            !limit.optional) {
            return std::nullopt;
        }
    }
    // The result is moved out, leaving the local lists empty, so the local destructor removes
    // nothing.
    return cgroups;
}

SandboxCgroups::~SandboxCgroups() {
    for (std::size_t i = 0; i < directories_.size(); ++i) {
        killAndRemove(directories_[i], procsFiles_[i]);
    }
}

// Uses plain system calls on paths built beforehand, so nothing is allocated. After a failure the
// process may already be in some of the cgroups.
bool SandboxCgroups::enter() const {
    for (const std::string& procsFile : procsFiles_) {
        const int descriptor = open(procsFile.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        // Writing 0 to cgroup.procs moves the writing process itself.
        const bool written = write(descriptor, "0\n", 2) == 2;
        close(descriptor);
        if (!written) {
            return false;
        }
    }
    return true;
}

}  // namespace glimmo::sandbox
