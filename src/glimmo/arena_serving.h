#pragma once

// glimmo arena --serve and glimmo arena report --serve: the arena's page
// served over HTTP on this machine while results come in. A build without
// the HTTP library (the 32-bit one) has no --serve option.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace glimmo::cli {

// Adds --serve [HOST:]PORT to `command`, into `address`; returns it, or
// nullptr where this build cannot serve.
CLI::Option* addServeOption(CLI::App& command, std::optional<std::string>& address,
                            const std::string& help);

// The page served from the directories for as long as it lives; its address
// is printed on standard output when it starts.
class ServedArena {
public:
    virtual ~ServedArena() = default;
    // The arena that writes the directories has ended: the page says so.
    virtual void arenaEnded() = 0;
};

// Serves the page of an arena played by this process (live until arenaEnded),
// or with `playedElsewhere` of directories another arena writes into (live
// until every game of their shards has a result or the test is settled).
// Throws ArenaError when it cannot listen.
std::unique_ptr<ServedArena> serveArena(const std::vector<std::string>& directories,
                                        const std::string& address, bool playedElsewhere);

}  // namespace glimmo::cli
