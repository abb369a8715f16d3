#include "arena/game_result.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "arena/judge_summary.h"

namespace glimmo::arena {

namespace {

template <typename Number>
bool readNumber(const std::string& text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// One column of results.csv: its name in the header, how it appends a
// result's field to a line, and how it reads the field back (false when the
// text is no such field).
struct ResultColumn {
    std::string_view name;
    void (*write)(const GameResult&, std::string&);
    bool (*read)(const std::string&, GameResult&);
};

template <auto field>
void writeText(const GameResult& result, std::string& line) {
    line += csvField(result.*field);
}

template <auto field>
bool readText(const std::string& text, GameResult& result) {
    result.*field = text;
    return true;
}

template <auto field>
bool readName(const std::string& text, GameResult& result) {
    result.*field = text;
    return !text.empty();
}

template <auto field>
void writeNumber(const GameResult& result, std::string& line) {
    line += std::to_string(result.*field);
}

template <auto field>
bool readNumberField(const std::string& text, GameResult& result) {
    return readNumber(text, result.*field);
}

void writeEnd(const GameResult& result, std::string& line) { line += endColumnOf(result.kind); }

// The kind as far as the `end` tells it: an error's own kind comes later.
bool readEnd(const std::string& text, GameResult& result) {
    using record::GameEnd;
    for (const GameEnd kind : {GameEnd::MovesUsedUp, GameEnd::NoValidMove, GameEnd::OtherError}) {
        if (text == endColumnOf(kind)) {
            result.kind = kind;
            return true;
        }
    }
    return false;
}

void writeKind(const GameResult& result, std::string& line) {
    line += record::namesOf(result.kind).slug;
}

// A known ending that agrees with the `end` read before it. The record's
// NoMove is no result's: the judge's summary tells which of the two it was.
bool readKind(const std::string& text, GameResult& result) {
    for (const record::GameEndNames& names : record::kGameEnds) {
        if (names.slug == text) {
            const bool agrees = names.end != record::GameEnd::NoMove &&
                                endColumnOf(names.end) == endColumnOf(result.kind);
            result.kind = names.end;
            return agrees;
        }
    }
    return false;
}

// The columns in the file's order; the header, the writer and the reader all
// go by this table. A file begun before `kind` holds all but the last.
constexpr std::array<ResultColumn, 10> kResultColumns = {{
    {"player", writeText<&GameResult::player>, readName<&GameResult::player>},
    {"game", writeText<&GameResult::game>, readName<&GameResult::game>},
    {"end", writeEnd, readEnd},
    {"message", writeText<&GameResult::message>, readText<&GameResult::message>},
    {"moves", writeNumber<&GameResult::moves>, readNumberField<&GameResult::moves>},
    {"points", writeNumber<&GameResult::points>, readNumberField<&GameResult::points>},
    {"max_run_ms", writeNumber<&GameResult::maxRunMs>, readNumberField<&GameResult::maxRunMs>},
    {"wall_ms", writeNumber<&GameResult::wallMs>, readNumberField<&GameResult::wallMs>},
    {"judge_exit", writeNumber<&GameResult::judgeExit>, readNumberField<&GameResult::judgeExit>},
    {"kind", writeKind, readKind},
}};

constexpr std::size_t columnCount(ResultsLayout layout) {
    return layout == ResultsLayout::WithKind ? kResultColumns.size() : kResultColumns.size() - 1;
}

}  // namespace

std::string_view endColumnOf(record::GameEnd kind) {
    if (record::isError(kind)) {
        return kEndError;
    }
    return kind == record::GameEnd::MovesUsedUp ? kEndMovesUsedUp : kEndNoValidMove;
}

std::string resultsHeader(ResultsLayout layout) {
    std::string header;
    for (std::size_t i = 0; i < columnCount(layout); ++i) {
        header += kResultColumns[i].name;
        header += i + 1 < columnCount(layout) ? ',' : '\n';
    }
    return header;
}

std::optional<ResultsLayout> layoutOfHeader(const std::vector<std::string>& fields) {
    for (const ResultsLayout layout : {ResultsLayout::WithKind, ResultsLayout::WithoutKind}) {
        if (fields.size() == columnCount(layout) &&
            std::equal(fields.begin(), fields.end(), kResultColumns.begin(),
                       [](const std::string& field, const ResultColumn& column) {
                           return field == column.name;
                       })) {
            return layout;
        }
    }
    return std::nullopt;
}

std::string formatResultLine(const GameResult& result, ResultsLayout layout) {
    std::string line;
    for (std::size_t i = 0; i < columnCount(layout); ++i) {
        if (i > 0) {
            line += ',';
        }
        kResultColumns[i].write(result, line);
    }
    return line + '\n';
}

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
    bool unquotedCarriageReturn = false;  // the last byte taken is a CR outside quotes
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
            unquotedCarriageReturn = false;
            continue;
        }
        if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            // A CR in quotes is the field's own; one outside them ends the line.
            if (unquotedCarriageReturn) {
                fields.back().pop_back();
            }
            return at + 1;
        } else {
            fields.back() += c;
        }
        unquotedCarriageReturn = c == '\r';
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
    if (std::memchr(begin, '"', static_cast<std::size_t>(lineFeed - begin))) {
        return parseQuotedRecord(begin, end, fields);
    }
    splitPlainLine(begin, lineFeed, fields);
    dropCarriageReturn(fields);
    return lineFeed + 1;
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

std::optional<GameResult> resultFromRecord(const std::vector<std::string>& fields,
                                           ResultsLayout layout) {
    GameResult result;
    if (!readResultRecord(fields, layout, result)) {
        return std::nullopt;
    }
    return result;
}

bool readResultRecord(const std::vector<std::string>& fields, ResultsLayout layout,
                      GameResult& result) {
    if (fields.size() != columnCount(layout)) {
        return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!kResultColumns[i].read(fields[i], result)) {
            return false;
        }
    }
    if (layout == ResultsLayout::WithoutKind && record::isError(result.kind)) {
        result.kind = classifyError(result.message);
    }
    return true;
}

}  // namespace glimmo::arena
