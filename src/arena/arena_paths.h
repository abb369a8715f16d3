#pragma once

// Where an arena directory keeps its plan (arena.json), its results
// (results.csv) and each game's files: the game's own directory,
// where the judge and its player run (runs/PLAYER/GAME/), and the judge's kept
// output beside it, out of every player's reach (judge/PLAYER/GAME/stdout.txt
// and stderr.txt, and with --keep-output turn_output.txt).

#include <cstddef>
#include <filesystem>
#include <string>

namespace glimmo::arena {

inline constexpr const char* kPlanFile = "arena.json";
inline constexpr const char* kResultsFile = "results.csv";
inline constexpr const char* kRunsDirectory = "runs";
inline constexpr const char* kJudgeOutputDirectory = "judge";
inline constexpr const char* kJudgeStdoutFile = "stdout.txt";
inline constexpr const char* kJudgeStderrFile = "stderr.txt";
// With --keep-output: the start of each turn's output of the player, as the
// per-game sandbox's client keeps it (sandbox/turn_output_limits.h).
inline constexpr const char* kTurnOutputFile = "turn_output.txt";
// A player's or a game's name is a directory's name (runs/PLAYER/GAME/), so it
// is at most as long as a file system allows one (NAME_MAX).
inline constexpr std::size_t kMaxNameBytes = 255;

inline std::filesystem::path gameRunDirectory(const std::filesystem::path& arena,
                                              const std::string& player, const std::string& game) {
    return arena / kRunsDirectory / player / game;
}

inline std::filesystem::path judgeOutputDirectory(const std::filesystem::path& arena,
                                                  const std::string& player,
                                                  const std::string& game) {
    return arena / kJudgeOutputDirectory / player / game;
}

}  // namespace glimmo::arena
