#include "files/game_record.h"

#include <string>

#include "driver/runtime_exception.h"
#include "files/player_exchange.h"

namespace glimmo {

namespace {

constexpr const char* kLineEnd = "\r\n";

int oneBased(std::uint8_t value) { return value + 1; }

}  // namespace

GameRecord::GameRecord() : out_("zaznam.txt", std::ios::binary | std::ios::trunc) {
    if (!out_.is_open()) {
        throw RuntimeException("Nelze otevrit soubor zaznam.txt pro zapis!");
    }
}

void GameRecord::writeTurnHeader(std::int32_t remainingMoves, const Board& board) {
    out_ << "Pocet tahu do konce hry: " << std::to_string(remainingMoves) << kLineEnd;
    writeBoardText(out_, board);
}

void GameRecord::writeRunTime(std::int64_t milliseconds) {
    out_ << "Pocitacova inteligence dobehla za " << std::to_string(milliseconds) << "ms"
         << kLineEnd;
}

void GameRecord::writeMove(const Move& move) {
    out_ << "Pocitacova inteligence vratila nasledujici tah: "
         << std::to_string(oneBased(move.column1)) << ' ' << std::to_string(oneBased(move.row1))
         << ' ' << std::to_string(oneBased(move.column2)) << ' '
         << std::to_string(oneBased(move.row2)) << kLineEnd;
}

void GameRecord::writePoints(std::int32_t movePoints, std::int32_t pointsTotal) {
    out_ << "Pocet bodu za zvoleny tah: " << std::to_string(movePoints)
         << ", pocet bodu celkem: " << std::to_string(pointsTotal) << kLineEnd;
}

}  // namespace glimmo
