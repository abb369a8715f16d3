#include "sandbox/bubblewrap_arguments.h"

#include <filesystem>
#include <system_error>

namespace glimmo::sandbox {

namespace {

// The system's programs and libraries. On a merged /usr the others are links
// into /usr; where one is missing, nothing is made for it.
constexpr const char* kSystemDirectories[] = {"/usr",   "/bin",   "/sbin",  "/lib",
                                              "/lib32", "/lib64", "/libx32"};

// What dynamic linking, user names, the time zone and Debian's alternatives
// (through which /usr/bin/awk, java and others are reached) need from /etc;
// the rest of it (host keys, credentials, service settings) stays hidden.
constexpr const char* kEtcEntries[] = {"/etc/ld.so.cache", "/etc/alternatives",  "/etc/passwd",
                                       "/etc/group",       "/etc/nsswitch.conf", "/etc/localtime"};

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

}  // namespace

std::string processLimitOption(const SandboxLimits& limits) {
    return "--nproc=" + std::to_string(limits.processes + 1);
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
    arguments.insert(arguments.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
    arguments.insert(arguments.end(), {"--bind", place.workingDirectory, place.workingDirectory});
    for (const std::string& path : request.allowedPaths) {
        addReadOnly(arguments, path, false);
    }
    arguments.insert(arguments.end(),
                     {"--chdir", place.workingDirectory, "--unshare-all", "--unshare-user",
                      "--cap-drop", "ALL", "--new-session", "--die-with-parent"});
    if (place.statusDescriptor >= 0) {
        arguments.insert(arguments.end(),
                         {"--json-status-fd", std::to_string(place.statusDescriptor)});
    }
    arguments.emplace_back("--");
    if (place.processLimitInside) {
        arguments.insert(arguments.end(),
                         {request.prlimitPath, processLimitOption(request.limits), "--"});
    }
    arguments.insert(arguments.end(), request.command.begin(), request.command.end());
    return arguments;
}

}  // namespace glimmo::sandbox
