#pragma once

// A file or directory that the command cannot make or use, said in one line.

#include <filesystem>
#include <string>

namespace glimmo::cli {

// "cannot create directories '/proc/foo': No such file or directory": what
// was tried, on which path, and the system's reason.
std::string fileProblem(const std::filesystem::filesystem_error& error);

// Creates the directories that `file` is to be written in.
// Throws std::filesystem::filesystem_error.
void makeParentDirectories(const std::filesystem::path& file);

}  // namespace glimmo::cli
