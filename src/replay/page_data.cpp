#include "replay/page_data.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "replay/ending_text.h"
#include "replay/page_text.h"
#include "rules/resolve.h"
#include "texts/glosses.h"
#include "texts/judge_texts.h"

namespace glimmo::replay {

namespace {

constexpr std::string_view kCellDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBoardDigits(std::string& out, const Board& board) {
    for (Colour colour : board.cells()) {
        out += static_cast<char>('0' + colour);
    }
}

void appendHexByte(std::string& out, unsigned value) {
    constexpr char kHex[] = "0123456789abcdef";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

// The start of the next field of a comma-separated list.
std::size_t nextFieldAt(const std::string& list) { return list.empty() ? 0 : list.size() + 1; }

void appendField(std::string& list, const std::string& field) {
    if (!list.empty()) {
        list += ',';
    }
    list += field;
}

// Only the first kDealtColourCount colours of a line are ever dealt.
nlohmann::ordered_json refillLines(const RefillColumns& refill) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const RefillColumn& column : refill) {
        std::string digits;
        const std::size_t dealt =
            std::min(column.sequence.size(), static_cast<std::size_t>(kDealtColourCount));
        for (std::size_t i = 0; i < dealt; ++i) {
            digits += static_cast<char>('0' + column.sequence[i]);
        }
        lines.push_back(digits);
    }
    return lines;
}

// The keys of what a page of many records holds apart from each record (with
// the limits): the game file's part and the names of the files.
constexpr const char* kGameKeys[] = {"board", "refill", "title", "gameFile", "recordFile"};

// What is the same for every game: the checkpoints' spacing, the judge's time
// limit and bound on one cascade, the waves of one move that the page shows
// (as the record model keeps them) and the colours a board can hold.
nlohmann::ordered_json limitFields() {
    nlohmann::ordered_json limits;
    limits["every"] = kCheckpointEvery;
    limits["timeLimitMs"] = texts::kTimeLimitMs;
    limits["maxWaves"] = kMaxWaves;
    limits["keptWaves"] = record::kMaxKeptWaves;
    limits["colours"] = kColourCount;
    return limits;
}

std::string boardDigits(const Board& board) {
    std::string digits;
    appendBoardDigits(digits, board);
    return digits;
}

}  // namespace

PageData::PageData(const Board& start, const RefillColumns& refill)
    : start_(start), refill_(refill) {}

void PageData::addCheckpoint(const record::Turn& turn) {
    if (!checkpoints_.empty()) {
        checkpoints_ += ';';
    }
    appendBoardDigits(checkpoints_, turn.board);
    for (const RefillColumn& column : refill_) {
        appendHexByte(checkpoints_, column.cursor);
    }
    checkpoints_ += ',' + std::to_string(total_) + ',' + std::to_string(nextFieldAt(points_)) +
                    ',' + std::to_string(nextFieldAt(runTimes_));
}

void PageData::addTurn(const record::Turn& turn) {
    if (turns_ % kCheckpointEvery == 0) {
        addCheckpoint(turn);
    }
    ++turns_;
    if (turn.runTimeMs) {
        appendField(runTimes_, std::to_string(*turn.runTimeMs));
    }
    if (turn.move) {
        const Move& move = *turn.move;
        moves_ += kCellDigits[Board::index(move.row1, move.column1)];
        moves_ += kCellDigits[Board::index(move.row2, move.column2)];
    }
    if (turn.move && turn.points) {
        Board board = turn.board;
        const std::int32_t points = resolveMove(board, refill_, *turn.move);
        if (points != *turn.points) {
            throw std::logic_error("replayed move points differ from the record's");
        }
        appendField(points_, std::to_string(points));
        total_ += points;
    }
}

std::string PageData::json(const PageFacts& facts) const {
    return scriptSafeJson(fields(facts).dump());
}

std::string PageData::recordJson(const PageFacts& facts) const {
    nlohmann::ordered_json data = fields(facts);
    for (const char* key : kGameKeys) {
        data.erase(key);
    }
    const nlohmann::ordered_json limits = limitFields();
    for (const auto& limit : limits.items()) {
        data.erase(limit.key());
    }
    return scriptSafeJson(data.dump());
}

std::string PageData::gameJson(const Board& start, const RefillColumns& refill) {
    const nlohmann::ordered_json data = {{"board", boardDigits(start)},
                                         {"refill", refillLines(refill)}};
    return data.dump();
}

std::string PageData::limitsJson() { return limitFields().dump(); }

nlohmann::ordered_json PageData::fields(const PageFacts& facts) const {
    const EndingText ending = endingText(facts.ending, turns_);
    // Texts are made valid UTF-8, which the JSON writer requires; the lists are ASCII.
    // In this order, which keeps the short facts at the head of the page's data.
    nlohmann::ordered_json data = {
        {"title", validUtf8(facts.title)},
        {"gameFile", validUtf8(facts.gameFile)},
        {"recordFile", validUtf8(facts.recordFile)},
        {"moveCount", facts.moveCount},
        {"movesPlayed", facts.movesPlayed},
        {"totalPoints", facts.points},
        {"ending", replay::endingName(facts.ending)},
        {"endMessage", validUtf8(texts::withGloss(ending.message))},
        {"endReason", validUtf8(ending.reason)},
        {"turns", turns_},
        {"board", boardDigits(start_)},
        {"refill", refillLines(refill_)},
        {"checkpoints", checkpoints_},
        {"moves", moves_},
        {"movePoints", points_},
        {"runTimes", runTimes_},
    };
    data.update(limitFields());
    return data;
}

}  // namespace glimmo::replay
