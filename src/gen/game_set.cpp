/*
 * Writes a numbered series of generated games, one file each. All games of a set come from one
 * generator in index order, so a larger count with the same seed and lengths keeps the earlier
 * games and adds more. The first failure ends the run by exception and leaves the files already
 * written in place.
 */
#include "gen/game_set.h"

#include <algorithm>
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
    // The error code decides, not the return value, which is also false when the directory already
    // exists.
    if (error)
        throw std::runtime_error("cannot create directory '" + directory.string() +
                                 "': " + error.message());
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the destructor
    // would drop that failure silently.
    if (out)
        out.close();
    if (!out)
        throw std::runtime_error("cannot write '" + path.string() + "': " + std::strerror(errno));
}

}  // namespace

std::string gameFileName(const GameSetOptions& options, std::uint64_t index) {
    const std::string prefix =
        options.namePrefix.empty() ? "game-" + std::to_string(options.seed) : options.namePrefix;
    return prefix + "-" + std::to_string(index) + ".txt";
}

void checkNamePrefix(const std::string& prefix) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters, refusing UTF-8 names.
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    if (prefix.empty())
        throw std::invalid_argument("a name prefix must not be empty");
    if (prefix.find('/') != std::string::npos)
        throw std::invalid_argument("a name prefix is a file name and holds no '/'");
    if (std::any_of(prefix.begin(), prefix.end(), isControl))
        throw std::invalid_argument("a name prefix holds no control characters");
    if (prefix.front() == '.' || prefix.front() == '-')
        throw std::invalid_argument("a name prefix must not start with '.' or '-'");
}

void writeGameSet(const GameSetOptions& options, const std::filesystem::path& directory,
                  const std::function<void(const std::filesystem::path&)>& written) {
    // An empty prefix selects the seed's name here, while checkNamePrefix refuses it.
    if (!options.namePrefix.empty())
        checkNamePrefix(options.namePrefix);
    createDirectory(directory);
    GameGenerator generator(options.seed, options.length);
    for (std::uint64_t index = 1; index <= options.count; ++index) {
        const std::filesystem::path path = directory / gameFileName(options, index);
        writeFileBytes(path, describeGame(generator.next(), options.lineEnd));
        written(path);
    }
}

}  // namespace glimmo::gen
