/*
 * Says a filesystem exception in one line, with the operation cut from its text and the path and
 * reason read from its fields, and makes a file's parent directories.
 */
#include "glimmo/file_problem.h"

#include <string_view>

namespace glimmo::cli {

namespace {

// The library's what() is "filesystem error: OPERATION: REASON [PATH]".
std::string operationOf(const std::filesystem::filesystem_error& error) {
    std::string_view text = error.what();
    constexpr std::string_view kPrefix = "filesystem error: ";
    if (text.substr(0, kPrefix.size()) == kPrefix) {
        text.remove_prefix(kPrefix.size());
    }
    // 'cannot create directories: No such file or directory [/proc/foo]' is cut at its first ': '.
    const std::size_t end = text.find(": ");
    return std::string(end == std::string_view::npos ? "cannot use" : text.substr(0, end));
}

}  // namespace

std::string fileProblem(const std::filesystem::filesystem_error& error) {
    std::string line = operationOf(error);
    if (!error.path1().empty()) {
        line += " '" + error.path1().string() + "'";
    }
    return line + ": " + error.code().message();
}

void makeParentDirectories(const std::filesystem::path& file) {
    const std::filesystem::path parent = file.parent_path();
    // A bare name such as index.html has an empty parent, so there is nothing to create.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
}

}  // namespace glimmo::cli
