// Arbitrary bytes as a contest's roster file. Every input is either refused
// with the arena's error, naming the file and a line of it, or read into
// settings and players that the arena can take as they are: players with
// names (letters, digits, '_' and '-') given once and a command, every path
// absolute and existing where it must, every number in its range.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/roster.h"
#include "fuzz/fuzz_check.h"
#include "sandbox/sandbox_limits.h"

namespace {

namespace fs = std::filesystem;
using glimmo::fuzz::printable;

// A directory with what a roster names: games, a player's sources, its data.
struct Place {
    // The process id in the name keeps fuzzers running side by side out of each other's directory.
    // The roster path is only composed here; the file itself is written anew for each input.
    Place()
        : directory(fs::temp_directory_path() /
                    ("glimmo_fuzz_roster_" + std::to_string(getpid()))) {
        fs::create_directories(directory / "games");
        fs::create_directories(directory / "anna");
        // The temporary streams close at the end of their statements, so both files are on disk
        // before the first roster is read.
        std::ofstream(directory / "games" / "a.txt") << "game\n";
        std::ofstream(directory / "data") << "data\n";
        roster = (directory / "roster.toml").string();
    }
    // The overload taking an error code is used so that a failed removal is ignored instead of
    // throwing out of a destructor.
    ~Place() {
        std::error_code error;
        fs::remove_all(directory, error);
    }
    fs::path directory;
    std::string roster;
};

// The ranges are spelled out because std::isalnum depends on the locale and is undefined for
// negative char values, which arbitrary bytes produce.
bool isPlayerName(const std::string& name) {
    return !name.empty() && name.size() <= glimmo::arena::kMaxNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

// Absoluteness is tested first, since fs::exists would resolve a relative path against the
// fuzzer's working directory and might find something there.
void checkExisting(const std::string& path, const std::string& what) {
    GLIMMO_FUZZ_CHECK(fs::path(path).is_absolute(),
                      what + " at a relative path: " + printable(path));
    GLIMMO_FUZZ_CHECK(fs::exists(path), what + " that does not exist: " + printable(path));
}

void checkRoster(const glimmo::arena::Roster& roster) {
    for (const std::string& games : roster.settings.games) {
        checkExisting(games, "games");
    }
    if (roster.settings.judge) {
        checkExisting(*roster.settings.judge, "a judge");
    }
    // Unlike games and judge, the out directory need not exist.
    if (roster.settings.out) {
        GLIMMO_FUZZ_CHECK(fs::path(*roster.settings.out).is_absolute(),
                          "an out directory at a relative path");
    }
    // An absent setting passes, as each fallback is the lowest value allowed: 0 for moves, 1 for
    // jobs and for the judge's timeout.
    GLIMMO_FUZZ_CHECK(roster.settings.moves.value_or(0) >= 0 &&
                          roster.settings.jobs.value_or(1) >= 1 &&
                          roster.settings.judgeTimeoutSeconds.value_or(1) >= 1,
                      "a setting out of its range");
    for (const auto& [limitName, value] : roster.settings.limits) {
        // A lambda cannot portably capture a structured binding before C++20, hence the plain
        // reference.
        const std::string& name = limitName;
        const auto limit = std::find_if(
            std::begin(glimmo::sandbox::kLimitOptions), std::end(glimmo::sandbox::kLimitOptions),
            [&](const glimmo::sandbox::LimitOption& option) { return option.name == name; });
        // This has to come before the range check, which dereferences limit.
        GLIMMO_FUZZ_CHECK(limit != std::end(glimmo::sandbox::kLimitOptions),
                          "an unknown limit " + name);
        GLIMMO_FUZZ_CHECK(value >= 1 && value <= limit->most,
                          "the limit " + name + " out of its range");
    }
    std::set<std::string> names;
    for (const auto& entry : roster.players) {
        const auto& player = entry.player;
        GLIMMO_FUZZ_CHECK(isPlayerName(player.name),
                          "a player named \"" + printable(player.name) + "\"");
        // insert reports false in second for a name already in the set. Names compare byte by
        // byte, so "anna" and "Anna" are two players.
        GLIMMO_FUZZ_CHECK(names.insert(player.name).second, "a player named twice: " + player.name);
        // An empty command gives npos just as one of blanks alone does, so both are caught.
        GLIMMO_FUZZ_CHECK(player.command.find_first_not_of(" \t") != std::string::npos,
                          "a player without a command");
        GLIMMO_FUZZ_CHECK(player.buildTimeLimitSeconds >= 1, "a build time limit below 1");
        for (const std::string& allowed : player.allowed) {
            checkExisting(allowed, "an allowed path");
        }
        if (entry.source) {
            checkExisting(*entry.source, "a source");
            GLIMMO_FUZZ_CHECK(fs::is_directory(*entry.source), "a source that is no directory");
            GLIMMO_FUZZ_CHECK(!player.build.empty(), "a source without a build");
        }
    }
}

// "FILE:LINE: ..." with LINE one of the file's lines (or the one after them).
void checkRefusal(const std::string& message, const std::string& file, const std::string& text) {
    // The whole path is compared, rather than text up to the first colon, so a colon inside the
    // path does no harm.
    const std::string prefix = file + ":";
    GLIMMO_FUZZ_CHECK(message.compare(0, prefix.size(), prefix) == 0,
                      "a refusal that does not name the file: " + printable(message));
    std::size_t at = prefix.size();
    std::size_t line = 0;
    // The bound on line prevents overflow. For "12345678:" reading stops at 1234567 with '8' next,
    // so the colon check below rejects it.
    while (at < message.size() && message[at] >= '0' && message[at] <= '9' && line < 1000000) {
        line = line * 10 + static_cast<std::size_t>(message[at++] - '0');
    }
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    GLIMMO_FUZZ_CHECK(at > prefix.size() && at < message.size() && message[at] == ':',
                      "a refusal without a line: " + printable(message));
    GLIMMO_FUZZ_CHECK(line >= 1 && line <= lines, "a refusal at line " + std::to_string(line) +
                                                      " of " + std::to_string(lines) + ": " +
                                                      printable(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and shared by all later ones, so only the roster file changes
    // between inputs.
    static const Place place;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // The inner scope closes the stream, flushing the text before readRoster opens the file.
        // Truncation drops what a longer earlier input left.
        std::ofstream out(place.roster, std::ios::binary | std::ios::trunc);
        out << text;
        GLIMMO_FUZZ_CHECK(out.good(), "cannot write the roster");
    }
    try {
        checkRoster(glimmo::arena::readRoster(place.roster));
    } catch (const glimmo::arena::ArenaError& error) {
        checkRefusal(error.what(), place.roster, text);
    }
    return 0;
}
