/*
 * Makes text fit for the page in one pass, character by character. The public functions share one
 * loop, which splits the input into well-formed UTF-8 characters and puts U+FFFD in place of each
 * bad byte; they differ in what they append for a character. The two JSON functions also share one
 * rule for what must be escaped inside a script element.
 */
#include "replay/page_text.h"

#include <cstdint>

namespace glimmo::replay {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], 0 if there is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    // A plain char may be signed, so without the cast bytes from 0x80 up could compare as
    // negative.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; they end in the
    // last branch, as do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length test must come first: it keeps byte(at + 1) inside the text when a sequence is
    // cut off at the end. Only the second byte has a narrowed range.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Calls onAscii for each ASCII character, onOther for each other well-formed
// character (its bytes), and onOther with U+FFFD for each byte that is not one.
template <typename Ascii, typename Other>
void forEachCharacter(std::string_view text, Ascii onAscii, Other onOther) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = utf8Length(text, at);
        if (length == 1) {
            onAscii(text[at]);
        } else if (length == 0) {
            onOther(kReplacement);
        } else {
            onOther(text.substr(at, length));
        }
        // A bad byte moves the loop on by one, so it always ends and the next byte is tried as a
        // new start: a final E2 82 gives two U+FFFD.
        at += length == 0 ? 1 : length;
    }
}

void appendUnicodeEscape(std::string& out, unsigned code) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(code >> shift) & 0xF];
    }
}

// Appends one character, as a \u escape if it could end a <script> element, open
// a comment there, or end a line of JavaScript.
void appendScriptSafe(std::string& out, std::string_view character) {
    // Needs one whole character per call, since the separators below are matched by all three of
    // their bytes.
    if (character == "<" || character == ">" || character == "&" || character == "'" ||
        character == "\x7F") {
        appendUnicodeEscape(out, static_cast<unsigned char>(character[0]));
    } else if (character == "\xE2\x80\xA8") {
        appendUnicodeEscape(out, 0x2028);
    } else if (character == "\xE2\x80\xA9") {
        appendUnicodeEscape(out, 0x2029);
    } else {
        out += character;
    }
}

}  // namespace

std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the & of an inserted reference is not escaped
    // again. Calling this on its own result would do so: &lt; would become &amp;lt;.
    forEachCharacter(
        text,
        [&](char ch) {
            switch (ch) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    out += ch;
            }
        },
        [&](std::string_view character) { out += character; });
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(
        text, [&](char ch) { out += ch; }, [&](std::string_view character) { out += character; });
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    forEachCharacter(
        text,
        [&](char ch) {
            // These two get a backslash here because appendScriptSafe lets them through, and
            // either would break the quoted string.
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += ch;
            } else if (static_cast<unsigned char>(ch) < 0x20) {
                appendUnicodeEscape(out, static_cast<unsigned char>(ch));
            } else {
                appendScriptSafe(out, std::string_view(&ch, 1));
            }
        },
        [&](std::string_view character) { appendScriptSafe(out, character); });
    out += '"';
    return out;
}

// Expects finished JSON: quotes and backslashes pass unchanged as part of its syntax, so raw text
// needs jsonString instead. A second pass changes nothing, as the escapes contain none of the
// escaped characters.
std::string scriptSafeJson(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    forEachCharacter(
        json, [&](char ch) { appendScriptSafe(out, std::string_view(&ch, 1)); },
        [&](std::string_view character) { appendScriptSafe(out, character); });
    return out;
}

}  // namespace glimmo::replay
