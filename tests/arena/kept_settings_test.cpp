// The settings that an arena keeps: each one changed alone is named, as kept
// and as given now; a player's own settings likewise; the judge is known by
// its bytes as well as by its path.

#include "arena/kept_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "arena/arena_error.h"
#include "arena/arena_plan.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

using namespace std::chrono_literals;

// The baseline that every case departs from. The limits stay at their defaults, so the expected
// texts below, such as --memory 1024 and --processes 64, depend on those defaults and must change
// with them. The judge's size and hash are made up, as comparing plans does not need the file
// itself.
ArenaPlan keptPlan() {
    ArenaPlan plan;
    plan.moves = 50;
    plan.settings = KeptSettings{false, {}, {"/usr/bin/glimmo_judge", 1000, 0xabc}, 360s, false};
    return plan;
}

// One edit to a fresh baseline and the two texts it should bring. An empty kept text means that no
// change may be reported at all.
struct Change {
    std::string name;
    std::function<void(ArenaPlan&)> change;
    std::string kept;  // "" when nothing is named
    std::string now;
};

TEST(KeptSettingsTest, EachArenaSettingChangedAloneIsNamed) {
    // Switches are told as present or absent, valued options by their value. The judge has three
    // parts, each changed alone: a new path is named as --judge, while new bytes or a new size at
    // the same path are told by size and hash, with the hash padded to 16 hexadecimal digits, so
    // 0xabc reads 0000000000000abc.
    const std::vector<Change> changes = {
        {"nothing", [](ArenaPlan&) {}, "", ""},
        {"moves", [](ArenaPlan& p) { p.moves = 51; }, "--moves 50", "51"},
        {"sandbox on", [](ArenaPlan& p) { p.settings->sandbox = true; }, "no --sandbox", "with it"},
        {"memory", [](ArenaPlan& p) { p.settings->limits.memoryMib = 512; }, "--memory 1024",
         "512"},
        {"processes", [](ArenaPlan& p) { p.settings->limits.processes = 8; }, "--processes 64",
         "8"},
        {"file size", [](ArenaPlan& p) { p.settings->limits.fileSizeMib = 1; }, "--file-size 64",
         "1"},
        {"disk", [](ArenaPlan& p) { p.settings->limits.diskMib = 2; }, "--disk 256", "2"},
        {"files", [](ArenaPlan& p) { p.settings->limits.files = 3; }, "--files 65536", "3"},
        {"judge path", [](ArenaPlan& p) { p.settings->judge.path = "/opt/glimmo_judge"; },
         "--judge /usr/bin/glimmo_judge", "/opt/glimmo_judge"},
        {"judge bytes", [](ArenaPlan& p) { p.settings->judge.hash = 0xabd; },
         "the judge /usr/bin/glimmo_judge of 1000 bytes, FNV-1a hash 0000000000000abc",
         "1000 bytes, FNV-1a hash 0000000000000abd (rebuilt or replaced)"},
        {"judge size", [](ArenaPlan& p) { p.settings->judge.size = 1001; },
         "the judge /usr/bin/glimmo_judge of 1000 bytes, FNV-1a hash 0000000000000abc",
         "1001 bytes, FNV-1a hash 0000000000000abc (rebuilt or replaced)"},
        {"judge timeout", [](ArenaPlan& p) { p.settings->judgeTimeout = 1500ms; },
         "--judge-timeout 360 s", "1500 ms"},
        {"audit", [](ArenaPlan& p) { p.settings->audit = true; }, "no --audit", "with it"},
    };
    for (const auto& [name, change, kept, now] : changes) {
        // Each case starts from a new plan, so an edit cannot leak into the next one and hide
        // which setting was named.
        ArenaPlan given = keptPlan();
        change(given);
        const auto found = changedSetting(keptPlan(), given);
        EXPECT_EQ(found.has_value(), !kept.empty()) << name;
        if (found) {
            EXPECT_EQ(found->kept, kept) << name;
            EXPECT_EQ(found->now, now) << name;
        }
    }
    // Each way round.
    ArenaPlan sandboxed = keptPlan();
    sandboxed.settings->sandbox = true;
    // The kept plan comes first and the given one second; swapping them must swap the two texts as
    // well.
    EXPECT_EQ(changedSetting(sandboxed, keptPlan())->kept, "--sandbox");
    EXPECT_EQ(changedSetting(sandboxed, keptPlan())->now, "without it");
}

// An arena.json written before the settings were kept compares none of them
// (but the moves, kept from the start); nor does a caller that names none.
TEST(KeptSettingsTest, SettingsNotKeptAreNotCompared) {
    ArenaPlan older = keptPlan();
    older.settings.reset();
    ArenaPlan given = keptPlan();
    given.settings->sandbox = true;
    // The settings are compared only when both plans hold them, so the sandbox turned on here goes
    // unnamed whichever side lacks them. The moves lie outside the optional settings and are still
    // compared.
    EXPECT_FALSE(changedSetting(older, given).has_value());
    EXPECT_FALSE(changedSetting(given, older).has_value());
    given.moves = 7;
    EXPECT_EQ(changedSetting(older, given)->kept, "--moves 50");
}

TEST(KeptSettingsTest, EachOfAPlayersOwnSettingsChangedAloneIsNamed) {
    // The build time limit is left at its default, which the expected text below gives as 300 s.
    Player kept("p", "./p --fast");
    kept.allowed = {"/srv/a", "/srv/b"};
    kept.passedVariables = {"HOME", "LANG"};
    kept.build = "make";
    const std::vector<
        std::tuple<std::string, std::function<void(Player&)>, std::string, std::string>>
        changes = {
            {"nothing", [](Player&) {}, "", ""},
            {"reordered lists",
             [](Player& p) {
                 // The same entries in another order mean the same permissions, so they must not
                 // count as a change that would stop a resume.
                 p.allowed = {"/srv/b", "/srv/a"};
                 p.passedVariables = {"LANG", "HOME"};
             },
             "", ""},
            {"roster", [](Player& p) { p.fromRoster = true; }, "", ""},
            {"command", [](Player& p) { p.command = "./p"; }, "player p's command \"./p --fast\"",
             "\"./p\""},
            {"build", [](Player& p) { p.build.clear(); }, "player p's build \"make\"", "none"},
            {"build time", [](Player& p) { p.buildTimeLimitSeconds = 60; },
             "player p's build time limit 300 s", "60 s"},
            {"allowed", [](Player& p) { p.allowed.pop_back(); },
             "player p's allowed paths /srv/a /srv/b", "/srv/a"},
            {"variables", [](Player& p) { p.passedVariables.clear(); },
             "player p's passed variables HOME LANG", "none"},
        };
    for (const auto& [name, change, was, now] : changes) {
        Player given = kept;
        change(given);
        // With false every setting of the player is compared. Coming from a roster is no
        // difference in itself, and an emptied build or list is told as none.
        const auto found = changedPlayerSetting(kept, given, false);
        EXPECT_EQ(found.has_value(), !was.empty()) << name;
        if (found) {
            EXPECT_EQ(found->kept, was) << name;
            EXPECT_EQ(found->now, now) << name;
        }
        // Of an arena.json that kept the command alone, only that is compared.
        EXPECT_EQ(changedPlayerSetting(kept, given, true).has_value(), name == "command") << name;
    }
}

using JudgeIdentityTest = ScratchDirectoryTest;

// The first text has 10 bytes. Adding a colon changes length and hash, while turning h into H
// keeps the 10 bytes, so only the hash can tell that judge from the first. A judge that cannot be
// read must throw, as an identity made up for it could match another.
TEST_F(JudgeIdentityTest, AJudgeRebuiltInItsPlaceIsAnother) {
    writeFile("judge", "#!/bin/sh\n");
    const JudgeIdentity first = judgeIdentity("judge");
    EXPECT_EQ(first.size, 10u);
    EXPECT_EQ(first, judgeIdentity("judge"));
    writeFile("judge", "#!/bin/sh:\n");
    EXPECT_NE(judgeIdentity("judge").hash, first.hash);
    writeFile("judge", "#!/bin/sH\n");
    EXPECT_NE(judgeIdentity("judge").hash, first.hash);
    EXPECT_EQ(judgeIdentity("judge").size, first.size);
    EXPECT_THROW(judgeIdentity("missing"), ArenaError);
}

}  // namespace
}  // namespace glimmo::arena
