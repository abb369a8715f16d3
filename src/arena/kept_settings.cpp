/*
 * Records the settings an arena is played with and finds what differs between a kept plan and a
 * given one. keptSettingsOf gathers them, with the judge program identified by its path, size and
 * hash; changedSetting compares those of the whole arena and changedPlayerSetting those of one
 * player. Both comparisons stop at the first difference and return it as two texts, the old value
 * with its name and the new value alone, so the order of the tests decides which change is told.
 */
#include "arena/kept_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/arena_end_messages.h"
#include "arena/arena_error.h"
#include "arena/arena_plan.h"
#include "arena/arena_run.h"
#include "sandbox/sandbox_limits.h"

namespace glimmo::arena {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325u;
constexpr std::uint64_t kFnvPrime = 0x100000001b3u;

std::string judgeText(const JudgeIdentity& judge) {
    return std::to_string(judge.size) + " bytes, FNV-1a hash " + hashText(judge.hash);
}

std::string withOrWithout(const char* option, bool with) {
    return with ? option : std::string("no ") + option;
}

std::string nowWithOrWithout(bool with) { return with ? "with it" : "without it"; }

// Paths or names as one line: "/a /b", or `none` for an empty list.
std::string listText(const std::vector<std::string>& items, const char* none) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : " ") + item;
    }
    return text.empty() ? none : text;
}

// Takes its list by value, so sorting leaves the caller's order as it was.
std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Sixteen digits and the closing zero byte fill the 17 characters. Leading zeros are kept, so 255
// becomes 00000000000000ff and every hash has the same width.
std::string hashText(std::uint64_t hash) {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(hash));
    return text.data();
}

// Reads the whole program in blocks of 64 KiB, so its size does not matter for memory. Size and
// hash come from the same bytes read, not from the file's metadata; an empty file gives size 0 and
// the starting hash.
JudgeIdentity judgeIdentity(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ArenaError("cannot read the judge " + path + ": " + std::strerror(errno));
    }
    JudgeIdentity judge{path, 0, kFnvOffset};
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // Kept before close(), which may itself change errno.
            const std::string problem = std::strerror(errno);
            close(fd);
            throw ArenaError("cannot read the judge " + path + ": " + problem);
        }
        if (count == 0) {
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            // FNV-1a takes in the byte first and multiplies after; the product wraps modulo 2^64,
            // as unsigned arithmetic does. Changing either step would make every hash kept so far
            // look like a replaced judge.
            judge.hash = (judge.hash ^ buffer[static_cast<std::size_t>(i)]) * kFnvPrime;
        }
        judge.size += static_cast<std::uint64_t>(count);
    }
    close(fd);
    return judge;
}

// Opens and reads the judge, so it throws ArenaError when that fails. The judge's time bound is
// worked out from the options and the moves, and it is the resulting bound that is kept.
KeptSettings keptSettingsOf(const ArenaOptions& options, std::int32_t moves, bool sandbox,
                            const sandbox::SandboxLimits& limits) {
    return KeptSettings{sandbox,
                        limits,
                        judgeIdentity(options.judge),
                        judgeBoundOf(options, moves),
                        options.auditGames,
                        options.keepOutput};
}

std::optional<SettingChange> changedSetting(const ArenaPlan& kept, const ArenaPlan& given) {
    // Moves going from 100 to 200 give "--moves 100" and "200".
    const auto number = [](const char* option, std::int64_t was, std::int64_t is) {
        return std::optional<SettingChange>(
            SettingChange{std::string(option) + " " + std::to_string(was), std::to_string(is)});
    };
    // Compared first because the judge's time bound is worked out with the moves: a change of
    // moves is then told as such and not as a changed timeout.
    if (kept.moves != given.moves) {
        return number("--moves", kept.moves, given.moves);
    }
    // When either plan has no settings there is nothing to compare beyond the moves, and no change
    // is reported.
    if (!kept.settings || !given.settings) {
        return std::nullopt;
    }
    const KeptSettings& was = *kept.settings;
    const KeptSettings& is = *given.settings;
    if (was.sandbox != is.sandbox) {
        return SettingChange{withOrWithout("--sandbox", was.sandbox), nowWithOrWithout(is.sandbox)};
    }
    // Goes by the table of limit options, each with a pointer to its field, so a limit added there
    // is compared here without further code.
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        const std::int64_t before = was.limits.*limit.field;
        const std::int64_t now = is.limits.*limit.field;
        if (before != now) {
            return number(limit.option().c_str(), before, now);
        }
    }
    if (was.judge.path != is.judge.path) {
        return SettingChange{"--judge " + was.judge.path, is.judge.path};
    }
    // The paths are equal by now, so the texts give size and hash, which tell the two programs
    // apart.
    if (was.judge != is.judge) {
        return SettingChange{"the judge " + was.judge.path + " of " + judgeText(was.judge),
                             judgeText(is.judge) + " (rebuilt or replaced)"};
    }
    if (was.judgeTimeout != is.judgeTimeout) {
        return SettingChange{"--judge-timeout " + durationText(was.judgeTimeout),
                             durationText(is.judgeTimeout)};
    }
    if (was.audit != is.audit) {
        return SettingChange{withOrWithout("--audit", was.audit), nowWithOrWithout(is.audit)};
    }
    if (was.keepOutput != is.keepOutput) {
        return SettingChange{withOrWithout("--keep-output", was.keepOutput),
                             nowWithOrWithout(is.keepOutput)};
    }
    return std::nullopt;
}

// With commandOnly a changed command is still reported, but differences in build, time limit,
// paths and variables are passed over.
std::optional<SettingChange> changedPlayerSetting(const Player& kept, const Player& given,
                                                  bool commandOnly) {
    const std::string whose = "player " + kept.name + "'s ";
    if (kept.command != given.command) {
        return SettingChange{whose + "command " + quoted(kept.command), quoted(given.command)};
    }
    if (commandOnly) {
        return std::nullopt;
    }
    if (kept.build != given.build) {
        // A missing build reads none without quotes, so it cannot be mistaken for a build command
        // of that word.
        const auto build = [](const std::string& text) {
            return text.empty() ? std::string("none") : quoted(text);
        };
        return SettingChange{whose + "build " + build(kept.build), build(given.build)};
    }
    if (kept.buildTimeLimitSeconds != given.buildTimeLimitSeconds) {
        return SettingChange{
            whose + "build time limit " + std::to_string(kept.buildTimeLimitSeconds) + " s",
            std::to_string(given.buildTimeLimitSeconds) + " s"};
    }
    // Order does not count, so "/a /b" equals "/b /a", but repeats do: "/a /a" differs from "/a".
    // The texts list the paths in their own order, unsorted.
    if (sorted(kept.allowed) != sorted(given.allowed)) {
        return SettingChange{whose + "allowed paths " + listText(kept.allowed, "(none)"),
                             listText(given.allowed, "none")};
    }
    if (sorted(kept.passedVariables) != sorted(given.passedVariables)) {
        return SettingChange{whose + "passed variables " + listText(kept.passedVariables, "(none)"),
                             listText(given.passedVariables, "none")};
    }
    return std::nullopt;
}

}  // namespace glimmo::arena
