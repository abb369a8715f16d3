#include "sandbox/system_directories.h"

#include <algorithm>

namespace glimmo::sandbox {

bool isInSystemDirectory(const std::filesystem::path& path) {
    return std::any_of(std::begin(kSystemDirectories), std::end(kSystemDirectories),
                       [&path](const char* system) {
                           const std::filesystem::path root = system;
                           const auto [rootEnd, pathEnd] =
                               std::mismatch(root.begin(), root.end(), path.begin(), path.end());
                           return rootEnd == root.end() && pathEnd != path.end();
                       });
}

}  // namespace glimmo::sandbox
