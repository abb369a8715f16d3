/*
 * Rewrites TOML in a single pass from left to right, knowing just enough of its grammar to tell
 * comments, strings and the rest apart. rewrite() chooses by the character at at_; comment() and
 * string() then advance at_ past what they handle and append to result_.text. The first refusal
 * sets result_.line, which ends the loops, so the text of a refused roster is cut short. Malformed
 * ASCII, such as a string left open, goes through as it is for the TOML reader to judge.
 */
#include "arena/roster_ascii.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace glimmo::arena {

namespace {

struct StringKind {
    std::string_view delimiter;  // " ' """ or '''
    bool literal;                // single quotes: no escapes
};

// The three-quote delimiters come first because string() takes the first match: otherwise the
// opening of a multi-line string would read as an empty string followed by the start of another.
constexpr StringKind kStringKinds[] = {
    {R"(""")", false}, {"'''", true}, {"\"", false}, {"'", true}};

// One character of well-formed UTF-8 at text[at]: its code point and length.
struct Character {
    std::uint32_t code;
    std::size_t length;
};

// The lead byte gives the length and the top bits, and each continuation byte adds six more: C3 A9
// gives 3, then 3 * 64 + 0x29 = 0xE9. `at` must lie inside the text, since the lead byte is read
// without a check.
std::optional<Character> characterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        return Character{lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The least code point that needs each length, indexed by the length: E0 80 80 decodes to 0,
    // below 0x800, so this overlong form is refused. Surrogates are refused too, as neither UTF-8
    // nor a TOML escape may hold one.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Character{code, length};
}

std::string escaped(std::uint32_t code) {
    // The longest escape takes 11 bytes: the backslash, U, eight digits and the terminating NUL.
    char buffer[12];
    if (code <= 0xFFFF) {
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(code));
    }
    return buffer;
}

class Rewriter {
public:
    explicit Rewriter(std::string_view text) : text_(text) {}

    AsciiRoster rewrite() {
        while (at_ < text_.size() && result_.line == 0) {
            const char c = text_[at_];
            if (c == '#') {
                comment();
            } else if (c == '"' || c == '\'') {
                string();
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                refuse("a character outside ASCII stands outside a string or a comment");
            } else {
                take(c);
            }
        }
        // Moves the result out, so a Rewriter serves for one call.
        return std::move(result_);
    }

private:
    void take(char c) {
        // Every newline passes through here, which keeps line_ right for refuse() and the line
        // breaks of the output equal to those of the input.
        line_ += c == '\n' ? 1 : 0;
        result_.text += c;
        ++at_;
    }

    void refuse(const std::string& problem) {
        result_.line = line_;
        result_.problem = problem;
    }

    // The character outside ASCII at at_, or a refusal; nothing then.
    std::optional<Character> wideCharacter() {
        const auto character = characterAt(text_, at_);
        if (!character) {
            refuse("the roster is not UTF-8");
        }
        return character;
    }

    void comment() {
        while (at_ < text_.size() && text_[at_] != '\n' && result_.line == 0) {
            if (static_cast<unsigned char>(text_[at_]) < 0x80) {
                take(text_[at_]);
            } else if (const auto character = wideCharacter()) {
                result_.text += '?';
                at_ += character->length;
            }
        }
    }

    void string() {
        const StringKind* kind = nullptr;
        for (const StringKind& candidate : kStringKinds) {
            if (text_.compare(at_, candidate.delimiter.size(), candidate.delimiter) == 0) {
                kind = &candidate;
                break;
            }
        }
        const std::size_t length = kind->delimiter.size();
        // A single-quoted string is written as the double-quoted one of its text.
        const std::string_view quotes = length == 3 ? R"(""")" : "\"";
        result_.text += quotes;
        at_ += length;
        while (at_ < text_.size() && result_.line == 0) {
            const char c = text_[at_];
            // Tested before the delimiter so that the quote of an escaped \" is taken with its
            // backslash and does not close the string.
            if (!kind->literal && c == '\\') {
                escape();
            } else if (text_.compare(at_, length, kind->delimiter) == 0) {
                close(*kind, quotes);
                return;
            } else if (c == '\n' && length == 1) {
                return;  // a one-line string ends at its line, closed or not
            } else if (kind->literal && (c == '\\' || c == '"')) {
                // Plain text between single quotes, but special between double ones: 'C:\x'
                // becomes "C:\\x".
                result_.text += '\\';
                take(c);
            } else if (static_cast<unsigned char>(c) < 0x80) {
                take(c);
            } else if (const auto character = wideCharacter()) {
                result_.text += escaped(character->code);
                at_ += character->length;
            }
        }
    }

    // A backslash in a double-quoted string and what it escapes.
    void escape() {
        take('\\');
        if (at_ >= text_.size()) {
            return;
        }
        if (static_cast<unsigned char>(text_[at_]) >= 0x80) {
            refuse("a backslash escapes a character outside ASCII");
            return;
        }
        take(text_[at_]);
    }

    // Three closing quotes may follow one or two of the string's own.
    void close(const StringKind& kind, std::string_view quotes) {
        // The last three quotes of the run close the string and those before them are text, so
        // '''a'''' becomes """a'""". A run stops at five, two of its own and three to close; own
        // double quotes are escaped.
        std::size_t run = kind.delimiter.size();
        while (run >= 3 && run < 5 && at_ + run < text_.size() &&
               text_[at_ + run] == kind.delimiter[0]) {
            ++run;
        }
        for (std::size_t own = kind.delimiter.size(); own < run; ++own) {
            result_.text += kind.literal ? "'" : "\\\"";
        }
        result_.text += quotes;
        at_ += run;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    AsciiRoster result_;
};

}  // namespace

AsciiRoster asciiRoster(std::string_view text) { return Rewriter(text).rewrite(); }

}  // namespace glimmo::arena
