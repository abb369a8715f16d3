#include "glimmo/arena_serving.h"

#include <iostream>

#include "arena/arena_error.h"
#include "glimmo/command_line.h"
#include "live_page/live_state.h"
#include "live_page/page_server.h"
#include "live_page/serve_address.h"

namespace glimmo::cli {

namespace {

class ServedPage : public ServedArena {
public:
    ServedPage(const std::vector<std::string>& directories, const live_page::ServeAddress& address,
               live_page::LiveState::End end)
        : state_(directories, end), server_(state_, address) {}

    void arenaEnded() override { state_.arenaEnded(); }
    const std::string& url() const { return server_.url(); }

private:
    live_page::LiveState state_;
    live_page::PageServer server_;
};

}  // namespace

CLI::Option* addServeOption(CLI::App& command, std::optional<std::string>& address,
                            const std::string& help) {
    return command.add_option("--serve", address, help)
        ->type_name("[HOST:]PORT")
        ->check(checkedBy(live_page::parseServeAddress));
}

std::unique_ptr<ServedArena> serveArena(const std::vector<std::string>& directories,
                                        const std::string& address, bool playedElsewhere) {
    const auto end = playedElsewhere ? live_page::LiveState::End::WhenAllPlayed
                                     : live_page::LiveState::End::WhenTold;
    try {
        auto served =
            std::make_unique<ServedPage>(directories, live_page::parseServeAddress(address), end);
        std::cout << "The arena's page: " << served->url() << std::endl;
        return served;
    } catch (const live_page::ServeError& error) {
        throw arena::ArenaError(error.what());
    }
}

}  // namespace glimmo::cli
