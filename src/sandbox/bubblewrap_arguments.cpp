#include "sandbox/bubblewrap_arguments.h"

#include <filesystem>
#include <system_error>

#include "sandbox/system_directories.h"

namespace glimmo::sandbox {

namespace {

void addReadOnly(std::vector<std::string>& arguments, const std::string& path, bool mayBeMissing) {
    arguments.insert(arguments.end(), {mayBeMissing ? "--ro-bind-try" : "--ro-bind", path, path});
}

void addSystemDirectory(std::vector<std::string>& arguments, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status)) {
        return;
    }
    if (std::filesystem::is_symlink(status)) {
        const auto target = std::filesystem::read_symlink(path, error);
        if (!error) {
            arguments.insert(arguments.end(), {"--symlink", target.string(), path});
        }
        return;
    }
    addReadOnly(arguments, path, true);
}

void addTmpfs(std::vector<std::string>& arguments, std::uint64_t bytes, const std::string& path) {
    arguments.insert(arguments.end(), {"--size", std::to_string(bytes), "--tmpfs", path});
}

}  // namespace

TmpfsSizes tmpfsSizes(const SandboxLimits& limits) {
    const auto bytes = [](std::int64_t mib) {
        constexpr std::uint64_t kBytesPerMib = 1024 * 1024;
        constexpr std::int64_t kMostMib = std::int64_t{1} << 40;  // far beyond any machine
        return static_cast<std::uint64_t>(mib < kMostMib ? mib : kMostMib) * kBytesPerMib;
    };
    const std::uint64_t memory = bytes(limits.memoryMib);
    return {memory / 2, memory / 4, bytes(limits.diskMib)};
}

std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place) {
    std::vector<std::string> arguments;
    for (const char* directory : kSystemDirectories) {
        addSystemDirectory(arguments, directory);
    }
    for (const char* entry : kEtcEntries) {
        addReadOnly(arguments, entry, true);
    }
    const TmpfsSizes sizes = tmpfsSizes(request.limits);
    arguments.insert(arguments.end(), {"--proc", "/proc", "--dev", "/dev"});
    addTmpfs(arguments, sizes.sharedMemory, "/dev/shm");
    addTmpfs(arguments, sizes.temporary, "/tmp");
    addTmpfs(arguments, sizes.workingDirectory, place.workingDirectory);
    for (const std::string& path : request.allowedPaths) {
        addReadOnly(arguments, path, false);
    }
    arguments.insert(arguments.end(), {"--ro-bind", place.stageProgram, kStagePath, "--remount-ro",
                                       "/dev", "--remount-ro", "/"});
    arguments.insert(arguments.end(),
                     {"--chdir", place.workingDirectory, "--unshare-all", "--unshare-user",
                      "--cap-drop", "ALL", "--new-session", "--die-with-parent"});
    if (place.statusDescriptor >= 0) {
        arguments.insert(arguments.end(),
                         {"--json-status-fd", std::to_string(place.statusDescriptor)});
    }
    arguments.emplace_back("--");
    const std::vector<std::string> stage = stageArguments(place.stageLimits, place.servesTurns);
    arguments.insert(arguments.end(), stage.begin(), stage.end());
    if (!place.servesTurns) {
        arguments.insert(arguments.end(), request.command.begin(), request.command.end());
    }
    return arguments;
}

}  // namespace glimmo::sandbox
