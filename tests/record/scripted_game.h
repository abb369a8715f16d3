#pragma once

// A game played as the judge's game loop plays it, with a scripted player in
// place of the player program: the judge's own GameRecord writes zaznam.txt in
// the working directory, so the record is what the judge writes for these
// answers. Used to make records to replay and audit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/closing_summary.h"
#include "driver/play_game.h"
#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "files/game_record.h"
#include "rules/exchanges.h"
#include "rules/resolve.h"
#include "rules/valid_move.h"
#include "texts/judge_texts.h"

namespace glimmo::test_support {

inline Move moveOf(int column1, int row1, int column2, int row2) {  // 1-based, as in the record
    Move move;
    move.column1 = static_cast<std::uint8_t>(column1 - 1);
    move.row1 = static_cast<std::uint8_t>(row1 - 1);
    move.column2 = static_cast<std::uint8_t>(column2 - 1);
    move.row2 = static_cast<std::uint8_t>(row2 - 1);
    return move;
}

// The first exchange of two neighbours, in the rules' order, that scores.
inline std::optional<Move> firstScoringExchange(Board board) {
    for (const Move& move : neighbourExchanges()) {
        if (exchangeMakesTriple(board, move)) {
            return move;
        }
    }
    return std::nullopt;
}

// One answer of the scripted player.
struct ScriptedTurn {
    enum class Stop { None, TimeLimit, NoMove };
    std::optional<Move> move{};  // nullopt: the first scoring exchange
    std::int64_t runTimeMs = 7;  // above 5000 with Stop::TimeLimit
    Stop stop = Stop::None;
    std::string noMoveMessage = "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!";
};

// What the judge prints: its closing summary's three lines.
struct ScriptedEnd {
    std::string endMessage;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;

    std::string summary() const {
        return endMessage + "\nPocet uspesne odehranych tahu: " + std::to_string(movesPlayed) +
               "\nPocet ziskanych bodu: " + std::to_string(points) + "\n";
    }
};

// Plays `gameFile` with `moveCount` moves, turn k answered by script[k - 1]
// (turns beyond the script play the first scoring exchange); writes zaznam.txt.
// `maxWaves` is the judge's wave bound, smaller only to reach it quickly.
inline ScriptedEnd playScriptedGame(const std::string& gameFile, std::int32_t moveCount,
                                    const std::vector<ScriptedTurn>& script = {},
                                    std::int32_t maxWaves = kMaxWaves) {
    Board board;
    RefillColumns refill;
    loadGameDescription(gameFile, board, refill);
    ScriptedEnd end;
    GameRecord record;
    const auto failed = [&end](const std::string& message) {
        end.endMessage = std::string(texts::kFailureEndPrefix) + message;
        return end;
    };
    for (std::int32_t remaining = moveCount, turn = 0; remaining >= 1; --remaining, ++turn) {
        if (!hasValidMove(board)) {
            end.endMessage = texts::kNoValidMove;
            return end;
        }
        const ScriptedTurn answer =
            static_cast<std::size_t>(turn) < script.size() ? script[turn] : ScriptedTurn{};
        record.writeTurnHeader(remaining, board);
        if (answer.stop == ScriptedTurn::Stop::TimeLimit) {
            return failed("Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: " +
                          std::to_string(answer.runTimeMs) + "ms!");
        }
        record.writeRunTime(answer.runTimeMs);
        if (answer.stop == ScriptedTurn::Stop::NoMove) {
            return failed(answer.noMoveMessage);
        }
        const Move move = answer.move ? *answer.move : firstScoringExchange(board).value();
        record.writeMove(move);
        std::int32_t points = 0;
        try {
            points = resolveMoveWithinWaves(board, refill, move, maxWaves);
        } catch (const RuntimeException& endless) {
            return failed(endless.what());
        }
        if (points == 0) {
            return failed("Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!");
        }
        end.points = addWrapping(end.points, points);
        end.movesPlayed += 1;
        record.writePoints(points, end.points);
    }
    end.endMessage = texts::kMovesUsedUp;
    return end;
}

}  // namespace glimmo::test_support
