#pragma once

// Text from outside (a title, file names) made safe for the replay page: as
// HTML text, and as a JSON string inside a <script> element. Bytes that are not
// UTF-8 become U+FFFD, so the page is always valid UTF-8.

#include <string>
#include <string_view>

namespace glimmo::replay {

// & < > " ' as character references.
std::string htmlText(std::string_view text);

// The text with each byte that is not part of well-formed UTF-8 as U+FFFD.
std::string validUtf8(std::string_view text);

// A quoted JSON string that cannot end its <script> element or open a comment:
// < > & ' and the JavaScript line separators U+2028, U+2029 as \u escapes,
// control characters too.
std::string jsonString(std::string_view text);

// JSON text (UTF-8) with the same characters escaped as by jsonString; they
// stand only inside its strings, where an escape means the same.
std::string scriptSafeJson(std::string_view json);

}  // namespace glimmo::replay
