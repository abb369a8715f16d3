#pragma once

// The arena page's own files (src/arena_page/assets/), built into the library;
// the viewer's come from the replay page's (replay/page_assets.h).

#include <string_view>

namespace glimmo::arena_page::assets {

// The markup, with @LIVE@ @CONNECT@ @TITLE@ @STYLE@ @VIEWER@ @DATA@ @SCRIPT@ @RUNS@ to fill in.
std::string_view arenaHtml();
std::string_view arenaCss();
std::string_view arenaJs();  // the viewer's script files and the page's, joined at build time

}  // namespace glimmo::arena_page::assets
