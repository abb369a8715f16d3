#include "gen/game_set.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace glimmo::gen {
namespace {

void createDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        throw std::runtime_error("cannot create directory '" + directory.string() +
                                 "': " + error.message());
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out)
        out.close();
    if (!out)
        throw std::runtime_error("cannot write '" + path.string() + "': " + std::strerror(errno));
}

}  // namespace

std::string gameFileName(std::uint64_t seed, std::uint64_t index) {
    return "game-" + std::to_string(seed) + "-" + std::to_string(index) + ".txt";
}

void writeGameSet(const GameSetOptions& options, const std::filesystem::path& directory,
                  const std::function<void(const std::filesystem::path&)>& written) {
    createDirectory(directory);
    GameGenerator generator(options.seed, options.length);
    for (std::uint64_t index = 1; index <= options.count; ++index) {
        const std::filesystem::path path = directory / gameFileName(options.seed, index);
        writeFileBytes(path, describeGame(generator.next(), options.lineEnd));
        written(path);
    }
}

}  // namespace glimmo::gen
