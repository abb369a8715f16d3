// The arena's page served over HTTP, in a build without the HTTP library: no
// --serve option, and so never a page to serve.

#include "glimmo/arena_serving.h"

namespace glimmo::cli {

CLI::Option* addServeOption(CLI::App&, std::optional<std::string>&, const std::string&) {
    return nullptr;
}

std::unique_ptr<ServedArena> serveArena(const std::vector<std::string>&, const std::string&, bool) {
    return nullptr;
}

}  // namespace glimmo::cli
