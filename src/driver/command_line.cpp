#include "driver/command_line.h"

namespace glimmo {

std::optional<std::int32_t> convertMoveCount(const std::string& text) {
    try {
        return static_cast<std::int32_t>(std::stoi(text, nullptr, 10));
    } catch (...) {
        // Any failure of the conversion means the same to the user.
        return std::nullopt;
    }
}

std::string joinPlayerCommand(const char* const arguments[], int count) {
    std::string command = arguments[0];
    for (int i = 1; i < count; ++i) {
        command += ' ';
        command += arguments[i];
    }
    return command;
}

}  // namespace glimmo
