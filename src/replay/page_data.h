#pragma once

// The game as the replay page embeds it, built turn by turn so that a long
// record is never held whole: the game file's board and refill sequences, then
// per turn the move (two characters), the points and the run time, and every
// kCheckpointEvery turns a checkpoint (board shown, refill cursors, total so far,
// where the turn's points and run time start in their lists) from which the page
// re-plays at most kCheckpointEvery - 1 moves to show any turn.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "record/record_replay.h"
#include "rules/board.h"

namespace glimmo::replay {

inline constexpr std::int32_t kCheckpointEvery = 256;

// What the page shows beside the game.
struct PageFacts {
    std::string title;
    std::string gameFile;
    std::string recordFile;
    std::int32_t moveCount = 0;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
    record::Ending ending = record::Ending::MovesUsedUp;
};

class PageData {
public:
    // The game as loaded from its file, every cursor at 0.
    PageData(const Board& start, const RefillColumns& refill);

    // The next turn of the record, in order (its waves are not needed).
    void addTurn(const record::Turn& turn);

    // The whole data as one JSON object, safe inside a <script> element.
    std::string json(const PageFacts& facts) const;
    // The same without what the game file and the judge fix (gameJson and
    // limitsJson) and without the title and the files' names, for a page that
    // shows many records of the same games and names them itself.
    std::string recordJson(const PageFacts& facts) const;
    // The game file's part: its board and refill lines.
    static std::string gameJson(const Board& start, const RefillColumns& refill);
    // What is the same for every game: the checkpoints' spacing, the judge's
    // time limit and bound on one cascade, the waves of one move shown and the
    // colours.
    static std::string limitsJson();

    std::int32_t turns() const { return turns_; }

private:
    void addCheckpoint(const record::Turn& turn);
    nlohmann::ordered_json fields(const PageFacts& facts) const;

    Board start_;
    RefillColumns refill_;  // re-played along, for the cursors of the checkpoints
    std::int32_t turns_ = 0;
    std::int64_t total_ = 0;
    std::string checkpoints_;
    std::string moves_;
    std::string points_;
    std::string runTimes_;
};

}  // namespace glimmo::replay
