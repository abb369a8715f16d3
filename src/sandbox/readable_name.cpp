#include "sandbox/readable_name.h"

#include <cstdint>

namespace glimmo::sandbox {

namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` that starts with a byte of
// 0x80 or more; 0 when there is none (a stray continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, or one cut short).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(byte)) {
            return 0;
        }
        point = (point << 6) | (byte & 0x3fu);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
        return 0;
    }
    return length;
}

// How many bytes at `at` are readable as they are: 0 for a byte to escape.
std::size_t readableAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (isControl(byte)) {
        return 0;
    }
    return byte < 0x80 ? 1 : sequenceLength(text, at);
}

}  // namespace

bool isReadableName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = readableAt(name, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string escapedName(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = readableAt(name, at);
        if (length > 0) {
            escaped += name.substr(at, length);
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(name[at]);
        escaped += "\\x";
        escaped += kDigits[byte >> 4];
        escaped += kDigits[byte & 0x0f];
        ++at;
    }
    return escaped;
}

}  // namespace glimmo::sandbox
