#pragma once

// The settings of an arena that can change a game's result, kept in its
// arena.json at its first start, and how a resume's settings differ from
// them. The number of games played at once is no such setting.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/sandbox.h"

namespace glimmo::arena {

struct ArenaOptions;
struct ArenaPlan;
struct Player;

// Which judge plays the games: where it is and what its bytes are, so that a
// judge rebuilt or replaced in the same place is told apart.
struct JudgeIdentity {
    std::string path;  // absolute
    std::uint64_t size = 0;
    std::uint64_t hash = 0;  // FNV-1a of its bytes, 64 bits

    bool operator==(const JudgeIdentity&) const = default;
};

// The judge at `path` as it is now. Throws ArenaError when it cannot be read.
JudgeIdentity judgeIdentity(const std::string& path);

// A hash as 16 hexadecimal digits.
std::string hashText(std::uint64_t hash);

// The arena-wide ones; each player's own (its command, build, allowed paths
// and passed variables) are kept in its Player.
struct KeptSettings {
    bool sandbox = false;
    // Bound a sandboxed player's games, and every player's build.
    sandbox::SandboxLimits limits;
    JudgeIdentity judge;
    std::chrono::milliseconds judgeTimeout{0};  // how long a judge may run
    bool audit = false;       // every game's record audited before its result is written
    bool keepOutput = false;  // the start of each turn's output of the player kept

    bool operator==(const KeptSettings&) const = default;
};

// The settings that an arena of `moves` moves played with these options keeps.
KeptSettings keptSettingsOf(const ArenaOptions& options, std::int32_t moves, bool sandbox,
                            const sandbox::SandboxLimits& limits);

// A setting as it was kept and as it is given now, in the words of the
// command line: {"--memory 512", "1024"}, {"--sandbox", "without it"}.
struct SettingChange {
    std::string kept;
    std::string now;
};

// The first arena-wide setting (moves among them) that `given` changes; none
// when it changes none, or when `kept` or `given` holds no settings (an
// arena.json written before they were kept, a caller that names none).
std::optional<SettingChange> changedSetting(const ArenaPlan& kept, const ArenaPlan& given);

// The first of the player's own settings that `given` changes: its command,
// build, build time limit, allowed paths or passed variables (the last two
// as sets: their order changes nothing). With `commandOnly`, of an arena.json
// that kept the command alone, only that.
std::optional<SettingChange> changedPlayerSetting(const Player& kept, const Player& given,
                                                  bool commandOnly);

}  // namespace glimmo::arena
