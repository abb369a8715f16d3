#pragma once

// The replay page: one self-contained HTML file, its style, script and pictures
// inline, that requests nothing from the network or from other files.

#include <ostream>
#include <string>

namespace glimmo::replay {

// Writes the page with the given title (any bytes: escaped here) over the data
// of PageData::json.
void writeReplayPage(std::ostream& out, const std::string& title, const std::string& dataJson);

}  // namespace glimmo::replay
