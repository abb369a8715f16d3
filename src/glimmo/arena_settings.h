#pragma once

// What `glimmo arena` is given, on its command line or in a roster.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arena/sequential_test.h"
#include "sandbox/sandbox.h"

namespace glimmo::cli {

struct ArenaSettings {
    std::string roster;  // a roster file; empty: none
    std::vector<std::string> games;
    std::vector<std::string> players;
    std::int32_t moves = 1000;
    int jobs = 0;
    std::string out = "arena-out";
    std::string judge;
    std::string shard = "0/1";
    std::optional<int> judgeTimeoutSeconds;
    std::vector<std::string> grants;
    std::vector<std::string> passedVariables;
    bool quiet = false;
    bool audit = false;
    bool keepOutput = false;
    bool sandbox = false;
    sandbox::SandboxLimits limits;
    std::string html;  // where the page goes (default: DIR/index.html, none under --shard)
    bool noHtml = false;
    std::string untilSettled;  // "D0,D1"; empty: every game is played
    double alpha = arena::kDefaultErrorRate;
    double beta = arena::kDefaultErrorRate;
    std::vector<std::string> rerun;  // players whose games are all played again
    bool retryErrors = false;
    std::optional<std::string> serve;  // [HOST:]PORT: the page served while the arena runs
};

}  // namespace glimmo::cli
