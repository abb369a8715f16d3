#pragma once

// The replay page's own files (src/replay/assets/), built into the library.

#include <string_view>

namespace glimmo::replay::assets {

std::string_view pageHtml();  // the markup, with @TITLE@ @STYLE@ @DATA@ @SCRIPT@ to fill in
std::string_view replayCss();
std::string_view replayJs();  // the script files of assets/, joined at build time

}  // namespace glimmo::replay::assets
