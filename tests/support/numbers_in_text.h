#pragma once

// Numbers inside a program's output or files, found and masked: the run times
// the judge notes, a drawn seed, the points of a summary. Plain string scans,
// so that a test program need not compile <regex>, which costs it seconds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glimmo::test_support {

// One `before`, a run of digits and `after` in a text.
struct NumberFound {
    std::size_t begin = 0;  // where `before` starts
    std::size_t end = 0;    // just past `after`
    std::string digits;
};

// Each `before`, one or more digits and `after` in the text, from left to
// right and not overlapping; the digits are all of the run that follows
// `before`. With an empty `before`, every run of digits followed by `after`.
inline std::vector<NumberFound> numbersBetween(std::string_view text, std::string_view before,
                                               std::string_view after) {
    std::vector<NumberFound> found;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find(before, from);
        if (at == std::string_view::npos) {
            break;
        }
        const std::size_t digitsBegin = at + before.size();
        std::size_t digitsEnd = digitsBegin;
        while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') {
            ++digitsEnd;
        }
        if (digitsEnd > digitsBegin && text.substr(digitsEnd).starts_with(after)) {
            found.push_back({at, digitsEnd + after.size(),
                             std::string(text.substr(digitsBegin, digitsEnd - digitsBegin))});
            from = digitsEnd + after.size();
        } else {
            from = at + 1;
        }
    }
    return found;
}

// The text with the digits of each `before`, digits, `after` replaced by `by`.
inline std::string replaceNumbers(std::string_view text, std::string_view before,
                                  std::string_view after, std::string_view by) {
    std::string result;
    std::size_t copied = 0;
    for (const NumberFound& number : numbersBetween(text, before, after)) {
        result.append(text.substr(copied, number.begin - copied));
        result.append(before).append(by).append(after);
        copied = number.end;
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace glimmo::test_support
