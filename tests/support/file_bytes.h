#pragma once

// Whole files read and written byte for byte, with no line-end translation.

#include <fstream>
#include <iterator>
#include <string>

namespace glimmo::test_support {

// The whole content of the file, or "" when it cannot be opened.
inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the content of the file with `bytes`, creating it when needed.
inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace glimmo::test_support
