#pragma once

// Writing a text as one word of the shell.

#include <string>

namespace glimmo::sandbox {

// The text in single quotes, each quote inside written as '\''.
std::string shellQuote(const std::string& text);

// The text as it is where the shell takes it as one word unchanged (letters,
// digits and _ - . / + , : = @ %), else shellQuote's.
std::string shellWord(const std::string& text);

}  // namespace glimmo::sandbox
