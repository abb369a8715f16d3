#pragma once

// A set of generated games written as files game-S-1.txt to game-S-N.txt, or,
// when the seed must not show in the names, P-1.txt to P-N.txt.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "gen/game_generator.h"

namespace glimmo::gen {

struct GameSetOptions {
    std::uint64_t seed = 0;
    std::uint64_t count = 1;
    RefillLength length;
    LineEnd lineEnd = LineEnd::lf;
    // The files' names before "-<index>.txt"; empty for "game-<seed>".
    std::string namePrefix;
};

// "game-<seed>-<index>.txt", or "<prefix>-<index>.txt" with a name prefix; the
// index counted from 1.
std::string gameFileName(const GameSetOptions& options, std::uint64_t index);

// Checks that `prefix` can begin a game file's name in the set's directory: not
// empty, without '/' or control characters (NUL among them), not starting with
// '.' (a hidden file, or a way up) or '-' (an option to whatever reads the name).
// Throws std::invalid_argument with a sentence that says what is wrong.
void checkNamePrefix(const std::string& prefix);

// Creates the directory (and its parents) when missing and writes the set's games
// in order, calling `written` with each file's path once the file is complete.
// Throws std::invalid_argument for a bad name prefix (before anything is made),
// std::runtime_error naming the path that could not be created or written.
void writeGameSet(const GameSetOptions& options, const std::filesystem::path& directory,
                  const std::function<void(const std::filesystem::path&)>& written);

}  // namespace glimmo::gen
