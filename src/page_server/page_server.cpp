/*
 * Serves the page and its progress with cpp-httplib, from a thread started by the constructor. The
 * address is bound first, because the authority that requests are checked against needs the real
 * port; rules and routes follow, and listening comes last. Each request passes the check in
 * setRules before a route asks LiveState for its answer. The routes hold a reference to that
 * state, so it must outlive the PageServer.
 */
#include "page_server/page_server.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <thread>

#include <httplib.h>

#include "live_page/request_check.h"

namespace glimmo::page_server {

using namespace live_page;

namespace {

// A few threads are plenty for the few browsers of one person.
constexpr std::size_t kServerThreads = 4;
// How long a browser may take to send its request or to read the answer, and
// to come back on a kept connection, before its thread gives it up.
constexpr time_t kReadSeconds = 5;
constexpr time_t kWriteSeconds = 2;
constexpr time_t kKeepAliveSeconds = 2;

// The version of the figures a browser already has. Text that is not wholly a 64-bit number, such
// as "" or "12x", counts as none known, so the answer then carries the summary.
std::optional<std::uint64_t> versionOf(const std::string& text) {
    std::uint64_t version = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, version);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return version;
}

}  // namespace

// Kept on the heap behind a pointer, so the references that the listening thread holds stay good,
// and httplib stays out of the header.
struct PageServer::Running {
    httplib::Server server;
    std::string authority;
    // Made anew for each PageServer, so a URL from an earlier run is refused.
    std::string token = newToken();
    std::string url;
    std::thread thread;
};

namespace {

void setRules(httplib::Server& server, const std::string& authority, const std::string& token) {
    // The token is part of the URL: no-referrer keeps browsers from passing it on to other sites.
    // no-store keeps old figures out of caches, and the last two headers forbid showing the page
    // in a frame.
    server.set_default_headers({
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", "frame-ancestors 'none'"},
    });
    // Runs before a route is looked for, so a request without the token gets the same answer
    // whether or not its path exists.
    server.set_pre_routing_handler(
        [authority, token](const httplib::Request& request, httplib::Response& response) {
            // Named strings, because RequestFacts only holds views of them. A missing header or
            // parameter reads as "", which matches neither the authority nor the token.
            const std::string host = request.get_header_value("Host");
            const std::string given = request.get_param_value("token");
            const Refusal refusal = refusalOf({request.method, host, given}, authority, token);
            if (refusal == Refusal::None) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.status = statusOf(refusal);
            response.set_content(textOf(refusal), "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // httplib comes here for every error status, refusals and the page's 503 among them, so a
        // text already set is kept.
        if (response.body.empty()) {
            response.set_content("not found: the page serves / and /state.json alone\n",
                                 "text/plain; charset=utf-8");
        }
    });
    server.set_read_timeout(kReadSeconds, 0);
    server.set_write_timeout(kWriteSeconds, 0);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_payload_max_length(0);
    // httplib owns the pool and deletes it.
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
}

void setRoutes(httplib::Server& server, LiveState& state) {
    // httplib answers HEAD through the Get handlers too, so both methods that refusalOf lets
    // through are served.
    server.Get("/", [&state](const httplib::Request&, httplib::Response& response) {
        try {
            response.set_content(state.page(), "text/html; charset=utf-8");
        } catch (const std::exception& problem) {
            // Its directories not made yet, or a line read as it was written.
            response.status = 503;
            response.set_content(
                std::string("the page cannot be made now: ") + problem.what() + "\n",
                "text/plain; charset=utf-8");
        }
    });
    server.Get("/state.json",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   const auto known = versionOf(request.get_param_value("version"));
                   response.set_content(state.state(known), "application/json; charset=utf-8");
               });
}

// Starts `work` in a thread with every signal blocked, as are the threads it
// starts in turn.
std::thread threadWithoutSignals(std::function<void()> work) {
    // A new thread inherits the mask of the one that starts it. Blocking before the start, rather
    // than inside `work`, leaves no moment in which a signal could be delivered to the new thread.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

}  // namespace

PageServer::PageServer(LiveState& state, const ServeAddress& address)
    : running_(std::make_unique<Running>()) {
    httplib::Server& server = running_->server;
    int port = address.port;
    if (port == 0) {
        port = server.bind_to_any_port(address.host);
    } else if (!server.bind_to_port(address.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        // Names the port asked for, since `port` now only marks the failure.
        throw ServeError("cannot listen on " + authorityOf(address, address.port) +
                         " (in use, or not an address of this machine)");
    }
    running_->authority = authorityOf(address, port);
    setRules(server, running_->authority, running_->token);
    setRoutes(server, state);
    running_->url = "http://" + running_->authority + "/?token=" + running_->token;
    // Last, so that no request is answered before the rules and routes are set.
    running_->thread = threadWithoutSignals([&server] { server.listen_after_bind(); });
}

PageServer::~PageServer() {
    running_->server.stop();
    // Destroying a std::thread that is still joinable would end the program.
    if (running_->thread.joinable()) {
        running_->thread.join();
    }
}

const std::string& PageServer::url() const { return running_->url; }

}  // namespace glimmo::page_server
