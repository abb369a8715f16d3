/*
 * Resolves the running executable through Linux's /proc/self/exe link; callers must expect an
 * empty path on failure.
 */
#include <system_error>

#include "glimmo/commands.h"

namespace glimmo::cli {

std::filesystem::path thisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

}  // namespace glimmo::cli
