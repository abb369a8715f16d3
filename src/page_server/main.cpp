// glimmo_page_server: serves an arena's page while glimmo runs the arena (or
// follows directories an arena elsewhere writes), as live_page/server_protocol.h
// tells.

#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "live_page/live_state.h"
#include "live_page/serve_address.h"
#include "live_page/server_protocol.h"
#include "page_server/page_server.h"

namespace {

// The exit status for a wrong command line and for a page that could not be set up.
constexpr int kUnusable = 2;

// Reads glimmo's lines until it closes the pipe, telling the page when the
// arena has ended.
void followGlimmo(glimmo::live_page::LiveState& state) {
    // Keeps what was read between rounds, as one line may arrive in two reads, "en" and then
    // "ded\n".
    std::string pending;
    char bytes[64];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        // read gives 0 once no process holds the pipe's other end open. An interrupted read
        // appends nothing and goes round again.
        if (got == 0 || (got < 0 && errno != EINTR)) {
            return;
        }
        pending.append(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
        if (pending.find(glimmo::live_page::kArenaEndedLine) != std::string::npos) {
            state.arenaEnded();
            pending.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmo::live_page;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // At least three: the address, who plays the arena, and one directory.
    if (arguments.size() < 3 || (arguments[1] != kPlayedHere && arguments[1] != kPlayedElsewhere)) {
        std::cerr << "usage: " << kServerProgram << " [HOST:]PORT " << kPlayedHere << "|"
                  << kPlayedElsewhere << " DIR... (glimmo starts it)" << std::endl;
        return kUnusable;
    }
    try {
        const ServeAddress address = parseServeAddress(arguments[0]);
        LiveState state(
            {arguments.begin() + 2, arguments.end()},
            arguments[1] == kPlayedHere ? LiveState::End::WhenTold : LiveState::End::WhenAllPlayed);
        // Declared after `state`, which its routes refer to, so that it is destroyed first and no
        // request finds the state gone.
        glimmo::page_server::PageServer server(state, address);
        // The port is bound by now, so the URL names the real one even when 0 was asked for.
        // std::endl flushes it into the pipe before followGlimmo blocks.
        std::cout << kUrlPrefix << server.url() << std::endl;
        followGlimmo(state);
    } catch (const std::exception& problem) {
        std::cerr << "glimmo: " << problem.what() << std::endl;
        return kUnusable;
    }
    return 0;
}
