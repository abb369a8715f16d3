#pragma once

// A judge's message with its English gloss, for the texts that glimmo shows:
// the Czech stays exactly as the judge wrote it, the gloss follows it.

#include <optional>
#include <string>
#include <string_view>

namespace glimmo::texts {

// The gloss of a message the judge writes (any of kJudgeTexts with its values
// put in), its values carried over; the failure in an end message must be a
// judge's message, and is glossed too. Nothing for any other text.
std::optional<std::string> englishOf(std::string_view message);

// "MESSAGE (English: GLOSS)", or the message alone when it has no gloss.
std::string withGloss(std::string_view message);

}  // namespace glimmo::texts
