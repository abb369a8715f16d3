#pragma once

// The replay page: one self-contained HTML file, its style, script and pictures
// inline, that requests nothing from the network or from other files.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmo::replay {

// Writes the page with the given title (any bytes: escaped here) over the data
// of PageData::json.
void writeReplayPage(std::ostream& out, const std::string& title, const std::string& dataJson);

// Writes a page's template with each marker replaced by its text; the markers
// stand in the template in the order given, each once.
void writeFilledTemplate(std::ostream& out, std::string_view page,
                         const std::vector<std::pair<std::string_view, std::string_view>>& fills);

}  // namespace glimmo::replay
