#include "sandbox/system_directories.h"

#include <algorithm>
#include <iterator>

namespace glimmo::sandbox {

namespace {

// Whether `path` is `place` or lies under it, compared name by name (so that
// /usrlocal is not in /usr).
bool isOrLiesIn(const std::filesystem::path& path, const std::filesystem::path& place) {
    return std::mismatch(place.begin(), place.end(), path.begin(), path.end()).first == place.end();
}

}  // namespace

bool isInSystemDirectory(const std::filesystem::path& path) {
    return std::any_of(
        std::begin(kSystemDirectories), std::end(kSystemDirectories),
        [&path](const char* system) { return isOrLiesIn(path, system) && path != system; });
}

const char* alwaysShownPlaceOf(const std::filesystem::path& path) {
    for (const char* system : kSystemDirectories) {
        if (isOrLiesIn(path, system)) {
            return system;
        }
    }
    for (const char* entry : kEtcEntries) {
        if (isOrLiesIn(path, entry)) {
            return entry;
        }
    }
    return nullptr;
}

bool isAlwaysShown(const std::filesystem::path& path) {
    return alwaysShownPlaceOf(path) != nullptr;
}

}  // namespace glimmo::sandbox
