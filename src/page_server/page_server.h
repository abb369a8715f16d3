#pragma once

// The live page's HTTP server: the arena's page at / and its progress at
// /state.json, nothing else, to requests that pass request_check.h's rules.
// It answers from threads of its own, started with every signal blocked (its
// signals stay the main thread's), in glimmo_page_server, a process apart
// from the arena's: a slow or vanished browser holds one of its threads for a
// few seconds at most, and never the arena.

#include <memory>
#include <stdexcept>
#include <string>

#include "live_page/live_state.h"
#include "live_page/serve_address.h"

namespace glimmo::page_server {

using live_page::LiveState;
using live_page::ServeAddress;

class ServeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageServer {
public:
    // Binds the address (throws ServeError when it cannot) and starts serving.
    PageServer(LiveState& state, const ServeAddress& address);
    // Stops serving and waits for its threads.
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // The page's address with its token: http://127.0.0.1:PORT/?token=...
    const std::string& url() const;

private:
    struct Running;
    std::unique_ptr<Running> running_;
};

}  // namespace glimmo::page_server
