#pragma once

// The replay page's own files (src/replay/assets/), built into the library.

#include <string_view>

namespace glimmo::replay::assets {

std::string_view
pageHtml();  // the markup, with @TITLE@ @STYLE@ @VIEWER@ @DATA@ @SCRIPT@ to fill in
std::string_view viewerHtml();  // the viewer's markup: board, facts, controls, chart, ending
std::string_view replayCss();   // the style of the page and of the viewer
std::string_view replayJs();    // the script files of assets/, joined at build time

}  // namespace glimmo::replay::assets
