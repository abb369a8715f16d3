#include "arena/game_result.h"

#include <charconv>

namespace glimmo::arena {

namespace {

template <typename Number>
bool readNumber(const std::string& text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

std::string csvField(const std::string& text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) {
        return text;
    }
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    return field + "\"";
}

std::string formatResultLine(const GameResult& result) {
    return csvField(result.player) + ',' + csvField(result.game) + ',' + csvField(result.end) +
           ',' + csvField(result.message) + ',' + std::to_string(result.moves) + ',' +
           std::to_string(result.points) + ',' + std::to_string(result.maxRunMs) + ',' +
           std::to_string(result.wallMs) + ',' + std::to_string(result.judgeExit) + '\n';
}

CsvRecords parseCsv(const std::string& text) {
    CsvRecords parsed;
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            if (!fields.back().empty() && fields.back().back() == '\r') {
                fields.back().pop_back();
            }
            parsed.records.push_back(std::move(fields));
            fields.assign(1, std::string());
            parsed.completeLength = i + 1;
        } else {
            fields.back() += c;
        }
    }
    return parsed;
}

std::optional<GameResult> resultFromRecord(const std::vector<std::string>& fields) {
    if (fields.size() != 9) {
        return std::nullopt;
    }
    GameResult result{fields[0], fields[1], fields[2], fields[3]};
    if (result.player.empty() || result.game.empty() ||
        (result.end != "moves" && result.end != "no-valid-move" && result.end != "error") ||
        !readNumber(fields[4], result.moves) || !readNumber(fields[5], result.points) ||
        !readNumber(fields[6], result.maxRunMs) || !readNumber(fields[7], result.wallMs) ||
        !readNumber(fields[8], result.judgeExit)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace glimmo::arena
