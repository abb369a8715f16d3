#pragma once

// The host's directories that every sandbox shows whole, read-only: the
// system's programs and libraries. On a merged /usr the others are links into
// /usr; where one is missing, nothing is made for it.

#include <filesystem>

namespace glimmo::sandbox {

inline constexpr const char* kSystemDirectories[] = {"/usr",   "/bin",   "/sbin",  "/lib",
                                                     "/lib32", "/lib64", "/libx32"};

// Whether `path` (absolute, normal) lies in one of them: a command sees it
// without being allowed it.
bool isInSystemDirectory(const std::filesystem::path& path);

}  // namespace glimmo::sandbox
