#include "texts/glosses.h"

#include <utility>
#include <vector>

#include "texts/judge_texts.h"

namespace glimmo::texts {

namespace {

// A value's name in a text, "<n>", and what it stands for in one message.
using NamedValue = std::pair<std::string_view, std::string_view>;

// The name of the (index)th value of a text, with its brackets.
std::string_view valueName(std::string_view text, std::size_t index) {
    std::size_t open = text.find('<');
    for (std::size_t i = 0; i < index; ++i) {
        open = text.find('<', open + 1);
    }
    return text.substr(open, text.find('>', open) + 1 - open);
}

std::size_t valueCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += c == '<' ? 1 : 0;
    }
    return count;
}

// The values of `message` read as `text`; nothing when it is not that text.
// A value runs to the first place where the text's next part follows it, the
// last value to the end of the message less the text's last part.
std::optional<std::vector<NamedValue>> valuesOf(std::string_view text, std::string_view message) {
    const std::size_t count = valueCount(text);
    std::string_view rest = message;
    const std::string_view first = literalPart(text, 0);
    if (!rest.starts_with(first)) {
        return std::nullopt;
    }
    rest.remove_prefix(first.size());
    std::vector<NamedValue> values;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view next = literalPart(text, i + 1);
        const bool last = i + 1 == count;
        const std::size_t end =
            last ? (rest.ends_with(next) ? rest.size() - next.size() : std::string_view::npos)
                 : rest.find(next);
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        values.emplace_back(valueName(text, i), rest.substr(0, end));
        rest.remove_prefix(end + next.size());
    }
    if (count == 0 && rest != "") {
        return std::nullopt;
    }
    return values;
}

// A value that stands for a whole message of the judge's (an end message's
// failure); a message with anything else there is none of the judge's.
constexpr std::string_view kMessageValue = "<message>";

bool valuesFit(const std::vector<NamedValue>& values) {
    for (const auto& [name, value] : values) {
        if (name == kMessageValue && !englishOf(value)) {
            return false;
        }
    }
    return true;
}

// The gloss with each value put in at its name, a judge's message glossed.
std::string glossWith(std::string_view english, const std::vector<NamedValue>& values) {
    std::string out;
    while (!english.empty()) {
        const std::size_t open = english.find('<');
        out += english.substr(0, open);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = english.find('>', open);
        const std::string_view name = english.substr(open, close + 1 - open);
        for (const auto& [valueName, value] : values) {
            if (valueName == name) {
                out += name == kMessageValue ? *englishOf(value) : std::string(value);
            }
        }
        english.remove_prefix(close + 1);
    }
    return out;
}

}  // namespace

std::optional<std::string> englishOf(std::string_view message) {
    for (const JudgeText& text : kJudgeTexts) {
        if (const auto values = valuesOf(text.czech, message); values && valuesFit(*values)) {
            return glossWith(text.english, *values);
        }
    }
    return std::nullopt;
}

std::string withGloss(std::string_view message) {
    const auto english = englishOf(message);
    return english ? std::string(message) + " (English: " + *english + ")" : std::string(message);
}

}  // namespace glimmo::texts
