#pragma once

// Writing a text as one word of the shell.

#include <string>
#include <string_view>

namespace glimmo::sandbox {

// The text in single quotes, each quote inside written as '\''.
std::string shellQuote(const std::string& text);

// Whether the shell takes the text as one word unchanged: it is not empty and
// holds only letters, digits and _ - . / + , : = @ %.
bool isPlainWord(std::string_view text);

// The text as it is where it is a plain word, else shellQuote's.
std::string shellWord(const std::string& text);

}  // namespace glimmo::sandbox
