#include "arena/game_result.h"

#include <charconv>
#include <cstring>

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

namespace {

// A record's end: a CR before its line feed belongs to no field.
void dropCarriageReturn(std::vector<std::string>& fields) {
    if (!fields.back().empty() && fields.back().back() == '\r') {
        fields.back().pop_back();
    }
}

// A line without quotes, the common case: its fields lie between the commas.
void splitPlainLine(const char* begin, const char* lineFeed, std::vector<std::string>& fields) {
    std::size_t count = 0;
    for (const char* field = begin;;) {
        const auto* comma = static_cast<const char*>(
            std::memchr(field, ',', static_cast<std::size_t>(lineFeed - field)));
        const char* fieldEnd = comma ? comma : lineFeed;
        if (count == fields.size()) {
            fields.emplace_back();
        }
        fields[count++].assign(field, fieldEnd);
        if (!comma) {
            break;
        }
        field = comma + 1;
    }
    fields.resize(count);
}

// Any record, character by character: quotes may hold commas, doubled quotes
// and line feeds.
const char* parseQuotedRecord(const char* begin, const char* end,
                              std::vector<std::string>& fields) {
    fields.resize(1);
    fields[0].clear();
    bool inQuotes = false;
    for (const char* at = begin; at != end; ++at) {
        const char c = *at;
        if (inQuotes) {
            if (c != '"') {
                fields.back() += c;
            } else if (at + 1 != end && at[1] == '"') {
                fields.back() += '"';
                ++at;
            } else {
                inQuotes = false;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            return at + 1;
        } else {
            fields.back() += c;
        }
    }
    return nullptr;
}

}  // namespace

const char* parseCsvRecord(const char* begin, const char* end, std::vector<std::string>& fields) {
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', length));
    if (!lineFeed) {
        return nullptr;
    }
    const char* next = lineFeed + 1;
    if (std::memchr(begin, '"', static_cast<std::size_t>(lineFeed - begin))) {
        next = parseQuotedRecord(begin, end, fields);
        if (!next) {
            return nullptr;
        }
    } else {
        splitPlainLine(begin, lineFeed, fields);
    }
    dropCarriageReturn(fields);
    return next;
}

CsvRecords parseCsv(const std::string& text) {
    CsvRecords parsed;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::vector<std::string> fields;
    for (const char* at = begin; const char* next = parseCsvRecord(at, end, fields); at = next) {
        parsed.records.push_back(fields);
        parsed.completeLength = static_cast<std::size_t>(next - begin);
    }
    return parsed;
}

std::optional<GameResult> resultFromRecord(const std::vector<std::string>& fields) {
    GameResult result;
    if (!readResultRecord(fields, result)) {
        return std::nullopt;
    }
    return result;
}

bool readResultRecord(const std::vector<std::string>& fields, GameResult& result) {
    if (fields.size() != 9) {
        return false;
    }
    result.player = fields[0];
    result.game = fields[1];
    result.end = fields[2];
    result.message = fields[3];
    return !result.player.empty() && !result.game.empty() &&
           (result.end == kEndMovesUsedUp || result.end == kEndNoValidMove ||
            result.end == kEndError) &&
           readNumber(fields[4], result.moves) && readNumber(fields[5], result.points) &&
           readNumber(fields[6], result.maxRunMs) && readNumber(fields[7], result.wallMs) &&
           readNumber(fields[8], result.judgeExit);
}

}  // namespace glimmo::arena
