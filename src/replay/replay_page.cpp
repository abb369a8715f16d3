/*
 * Builds the page in one forward pass over a template, copying the stretches between markers and
 * putting each text in its marker's place. Only the title is escaped here; the other texts go in
 * as given.
 */
#include "replay/replay_page.h"

#include <stdexcept>
#include <string_view>

#include "replay/page_assets.h"
#include "replay/page_text.h"

namespace glimmo::replay {

void writeReplayPage(std::ostream& out, const std::string& title, const std::string& dataJson) {
    // Kept in a variable because the fills hold views into it.
    const std::string titleText = htmlText(title);
    writeFilledTemplate(out, assets::pageHtml(),
                        {
                            {"@TITLE@", titleText},
                            {"@STYLE@", assets::replayCss()},
                            {"@VIEWER@", assets::viewerHtml()},
                            {"@DATA@", dataJson},
                            {"@SCRIPT@", assets::replayJs()},
                        });
}

void writeFilledTemplate(std::ostream& out, std::string_view page,
                         const std::vector<std::pair<std::string_view, std::string_view>>& fills) {
    std::size_t at = 0;
    for (const auto& [marker, text] : fills) {
        // Searching from `at` makes a marker out of order count as lacking, and inserted text is
        // never searched, so a title containing "@DATA@" stays as it is.
        const std::size_t found = page.find(marker, at);
        if (found == std::string_view::npos) {
            throw std::logic_error("page template lacks a marker");
        }
        out << page.substr(at, found - at) << text;
        at = found + marker.size();
    }
    out << page.substr(at);
}

}  // namespace glimmo::replay
