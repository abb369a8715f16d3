#include "replay/page_data.h"

#include <algorithm>
#include <stdexcept>

#include "replay/ending_text.h"
#include "replay/page_text.h"
#include "rules/resolve.h"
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

std::string refillJson(const RefillColumns& refill) {
    std::string out = "[";
    for (std::size_t c = 0; c < refill.size(); ++c) {
        // Only the first kDealtColourCount colours are ever dealt.
        std::string digits;
        const std::size_t dealt =
            std::min(refill[c].sequence.size(), static_cast<std::size_t>(kDealtColourCount));
        for (std::size_t i = 0; i < dealt; ++i) {
            digits += static_cast<char>('0' + refill[c].sequence[i]);
        }
        if (c != 0) {
            out += ',';
        }
        out += jsonString(digits);
    }
    return out + "]";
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
    const EndingText ending = endingText(facts.ending, turns_);
    std::string out = "{";
    const auto field = [&out](const char* name, const std::string& value) {
        out += out.size() == 1 ? "" : ",";
        out += '"';
        out += name;
        out += "\":";
        out += value;
    };
    std::string board;
    appendBoardDigits(board, start_);
    field("title", jsonString(facts.title));
    field("gameFile", jsonString(facts.gameFile));
    field("recordFile", jsonString(facts.recordFile));
    field("moveCount", std::to_string(facts.moveCount));
    field("movesPlayed", std::to_string(facts.movesPlayed));
    field("totalPoints", std::to_string(facts.points));
    field("ending", jsonString(endingName(facts.ending)));
    field("endMessage", jsonString(ending.message));
    field("endReason", jsonString(ending.reason));
    field("turns", std::to_string(turns_));
    field("board", jsonString(board));
    field("refill", refillJson(refill_));
    field("every", std::to_string(kCheckpointEvery));
    field("checkpoints", jsonString(checkpoints_));
    field("moves", jsonString(moves_));
    field("movePoints", jsonString(points_));
    field("runTimes", jsonString(runTimes_));
    field("timeLimitMs", std::to_string(texts::kTimeLimitMs));
    field("maxWaves", std::to_string(kMaxWaves));
    return out + "}";
}

}  // namespace glimmo::replay
