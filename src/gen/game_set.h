#pragma once

// A set of generated games written as files game-S-1.txt to game-S-N.txt.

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
};

// "game-<seed>-<index>.txt", the index counted from 1.
std::string gameFileName(std::uint64_t seed, std::uint64_t index);

// Creates the directory (and its parents) when missing and writes the set's games
// in order, calling `written` with each file's path once the file is complete.
// Throws std::runtime_error naming the path that could not be created or written.
void writeGameSet(const GameSetOptions& options, const std::filesystem::path& directory,
                  const std::function<void(const std::filesystem::path&)>& written);

}  // namespace glimmo::gen
