#include "replay/replay_page.h"

#include <stdexcept>
#include <string_view>

#include "replay/page_assets.h"
#include "replay/page_text.h"

namespace glimmo::replay {

void writeReplayPage(std::ostream& out, const std::string& title, const std::string& dataJson) {
    const std::string_view page = assets::pageHtml();
    const std::string titleText = htmlText(title);
    const std::pair<std::string_view, std::string_view> fills[] = {
        {"@TITLE@", titleText},
        {"@STYLE@", assets::replayCss()},
        {"@VIEWER@", assets::viewerHtml()},
        {"@DATA@", dataJson},
        {"@SCRIPT@", assets::replayJs()},
    };
    // The markers stand in this order in the page, each once.
    std::size_t at = 0;
    for (const auto& [marker, text] : fills) {
        const std::size_t found = page.find(marker, at);
        if (found == std::string_view::npos) {
            throw std::logic_error("replay page template lacks a marker");
        }
        out << page.substr(at, found - at) << text;
        at = found + marker.size();
    }
    out << page.substr(at);
}

}  // namespace glimmo::replay
