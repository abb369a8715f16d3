/*
 * Builds bubblewrap's argument list in the order in which it is to be carried out: mounts first,
 * then the read-only remounts, the isolation options, the environment, and last the stage's own
 * command line. Bubblewrap performs file system options one after another, so moving a mount
 * behind the remount of / would change the result.
 */
#include "sandbox/bubblewrap_arguments.h"

#include <filesystem>
#include <system_error>

#include "sandbox/system_directories.h"

namespace glimmo::sandbox {

namespace {

void addReadOnly(std::vector<std::string>& arguments, const std::string& path, bool mayBeMissing) {
    arguments.insert(arguments.end(), {mayBeMissing ? "--ro-bind-try" : "--ro-bind", path, path});
}

// Looks at the path itself and not at what it links to. A link is recreated with its target text
// unchanged: /bin pointing to usr/bin gives "--symlink usr/bin /bin". A path that does not exist
// adds nothing.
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

std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place) {
    std::vector<std::string> arguments;
    for (const char* directory : kSystemDirectories) {
        addSystemDirectory(arguments, directory);
    }
    for (const char* entry : kEtcEntries) {
        addReadOnly(arguments, entry, true);
    }
    arguments.insert(arguments.end(), {"--proc", "/proc", "--dev", "/dev", "--dir", "/tmp", "--dir",
                                       kWorkingDirectoryInside});
    // An allowed path must exist: without the "try" form, bubblewrap fails on a missing one
    // instead of skipping it.
    for (const std::string& path : request.allowedPaths) {
        addReadOnly(arguments, path, false);
    }
    arguments.insert(arguments.end(), {"--ro-bind", place.stageProgram, kStagePath, "--remount-ro",
                                       "/dev", "--remount-ro", "/"});
    // --disable-userns needs an explicit --unshare-user, even beside --unshare-all.
    arguments.insert(arguments.end(),
                     {"--chdir", "/", "--unshare-all", "--unshare-user", "--disable-userns",
                      "--cap-drop", "ALL", "--cap-add", "CAP_SYS_ADMIN", "--cap-add", "CAP_SETPCAP",
                      "--as-pid-1", "--new-session", "--die-with-parent"});
    arguments.insert(arguments.end(),
                     {"--clearenv", "--setenv", "PATH", kSandboxPath, "--setenv", "HOME",
                      kWorkingDirectoryInside, "--setenv", "LANG", kSandboxLocale});
    // These follow the fixed variables, so a passed PATH, HOME or LANG replaces the one set above.
    for (const auto& [name, value] : place.variables) {
        arguments.insert(arguments.end(), {"--setenv", name, value});
    }
    if (place.statusDescriptor >= 0) {
        arguments.insert(arguments.end(),
                         {"--json-status-fd", std::to_string(place.statusDescriptor)});
    }
    // Ends bubblewrap's own options; what follows is the program to run and its arguments.
    arguments.emplace_back("--");
    const std::vector<std::string> stage = stageArguments(place.stageLimits, place.servesTurns);
    arguments.insert(arguments.end(), stage.begin(), stage.end());
    if (!place.servesTurns) {
        arguments.insert(arguments.end(), request.command.begin(), request.command.end());
    }
    return arguments;
}

}  // namespace glimmo::sandbox
