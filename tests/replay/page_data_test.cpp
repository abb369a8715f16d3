/*
 * Plays scripted games, replays the records they leave and checks the JSON that PageData builds
 * from the turns. A test first calls playScriptedGame, which writes zaznam.txt, and then encode,
 * which reads that file from the working directory, so the order matters. The game file given to
 * both must be the same. Expected values come from the replayed turns, from a second board moved
 * along by the rules engine, or from results worked out by hand.
 */
#include "replay/page_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/game_description.h"
#include "record/record_replay.h"
#include "record/scripted_game.h"
#include "replay/example_games.h"
#include "rules/resolve.h"
#include "support/scratch_directory.h"
#include "texts/judge_texts.h"

namespace glimmo::replay {
namespace {

using test_support::playScriptedGame;
using test_support::ScriptedTurn;

const std::string kFourColours =
    std::string(GLIMMO_SOURCE_DIR) + "/tests/replay/games/four_colours.txt";

// Gives one character per cell, which works because a colour is a single digit.
std::string digits(const Board& board) {
    std::string out;
    for (Colour colour : board.cells()) {
        out += static_cast<char>('0' + colour);
    }
    return out;
}

// The page's data of the record in the working directory (whole, and as a page
// of many records holds it), and its turns.
struct Encoded {
    nlohmann::json data;
    nlohmann::json record;
    std::vector<record::Turn> turns;
};

// Needs a zaznam.txt made from the same game file. The page starts from the board and refill
// before the first move and then takes the turns in record order.
Encoded encode(const std::string& gameFile) {
    Board start;
    RefillColumns refill;
    loadGameDescription(gameFile, start, refill);
    PageData page(start, refill);
    std::ifstream in("zaznam.txt", std::ios::binary);
    record::RecordReplay replay(gameFile, in, false);
    Encoded encoded;
    record::Turn turn;
    while (replay.next(turn)) {
        page.addTurn(turn);
        encoded.turns.push_back(turn);
    }
    // Built after the loop, because the counts and the ending are final only once the replay has
    // reached its end.
    PageFacts facts{
        "t", "g", "r", replay.moveCount(), replay.movesPlayed(), replay.points(), replay.ending()};
    encoded.data = nlohmann::json::parse(page.json(facts));
    encoded.record = nlohmann::json::parse(page.recordJson(facts));
    return encoded;
}

// Empty parts are kept, and an empty text gives one empty part, so the size of the result is the
// number of separators plus one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        // When no separator is left, end is npos and the length is larger than what remains;
        // substr then stops at the end of the text.
        parts.push_back(text.substr(at, end - at));
        if (end == std::string::npos) {
            return parts;
        }
        at = end + 1;
    }
}

class PageDataTest : public ScratchDirectoryTest {};

// Every checkpoint holds the board of its turn, the cursors before its move, the
// total before it, and where its turn's points and run time start.
TEST_F(PageDataTest, CheckpointsLeadToTheirTurns) {
    playScriptedGame(kFourColours, 600);
    const Encoded encoded = encode(kFourColours);
    const auto& data = encoded.data;
    ASSERT_EQ(data["turns"], 600);
    // Two characters for each of the 600 moves.
    EXPECT_EQ(data["moves"].get<std::string>().size(), 1200u);
    const auto checkpoints = split(data["checkpoints"].get<std::string>(), ';');
    ASSERT_EQ(checkpoints.size(), 3u);  // turns 1, 257, 513

    // A second game, moved by the rules alone, supplies the cursors to compare with, since a
    // replayed turn is only asked for its board here.
    Board board;
    RefillColumns refill;
    loadGameDescription(kFourColours, board, refill);
    const std::string points = data["movePoints"];
    const std::string runTimes = data["runTimes"];
    std::int32_t total = 0;
    for (std::size_t t = 0; t < encoded.turns.size(); ++t) {
        const record::Turn& turn = encoded.turns[t];
        if (t % kCheckpointEvery == 0) {
            const auto fields = split(checkpoints[t / kCheckpointEvery], ',');
            ASSERT_EQ(fields.size(), 4u);
            std::string cursors;
            for (const RefillColumn& column : refill) {
                // Two hex digits and the terminating zero. The fixed width lets the cursors stand
                // together without separators after the 64 cells.
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", column.cursor);
                cursors += hex;
            }
            EXPECT_EQ(fields[0], digits(turn.board) + cursors) << "turn " << turn.number;
            EXPECT_EQ(fields[1], std::to_string(total));
            // The third field is a character offset into the list of points: the text from there
            // on must begin with this turn's number. The fourth field does the same for run times.
            EXPECT_EQ(split(points.substr(std::stoul(fields[2])), ',')[0],
                      std::to_string(*turn.points));
            EXPECT_EQ(split(runTimes.substr(std::stoul(fields[3])), ',')[0],
                      std::to_string(*turn.runTimeMs));
        }
        // Must come after the check, because a checkpoint describes the state before its turn's
        // move. The total is moved on here for the same reason.
        resolveMove(board, refill, *turn.move);
        total = *turn.total;
    }
}

TEST_F(PageDataTest, MovesAsTwoCellsOfSixtyFour) {
    // 3 8 4 8: row 8 column 3 is cell 58 ('6'), row 8 column 4 cell 59 ('7').
    playScriptedGame(kCascade, 2,
                     {ScriptedTurn{test_support::moveOf(3, 8, 4, 8)},
                      ScriptedTurn{test_support::moveOf(1, 1, 8, 8)}});
    const auto data = encode(kCascade).data;
    EXPECT_EQ(data["moves"].get<std::string>().substr(0, 2), "67");
    // The corners give both ends of the alphabet: row 1 column 1 is cell 0 ('A'), row 8 column 8
    // is cell 63 ('/').
    EXPECT_EQ(data["moves"].get<std::string>().substr(2), "A/");
    EXPECT_EQ(data["ending"], "scored-nothing");
    EXPECT_EQ(data["movePoints"], "6");  // the failing move has none
    // The board before the first move: its last row still reads 41254123, without the exchange of
    // columns 3 and 4.
    EXPECT_EQ(data["board"], "1234123423412341341664124123412312341234235123413452341241254123");
    EXPECT_EQ(data["refill"][2], "65432165");
}

// A last turn cut short: its parts that the record lacks are not in the lists.
TEST_F(PageDataTest, CutLastTurns) {
    struct Case {
        ScriptedTurn::Stop stop;
        const char* ending;
        // How many run times the list holds. The time limit stops turn 2 before its run time is
        // written, which leaves 1; a missing move stops it afterwards, which leaves 2.
        std::size_t runTimes;
    };
    for (const Case& c : {Case{ScriptedTurn::Stop::TimeLimit, "time-limit", 1},
                          Case{ScriptedTurn::Stop::NoMove, "no-move", 2}}) {
        ScriptedTurn last;
        last.stop = c.stop;
        last.runTimeMs = c.stop == ScriptedTurn::Stop::TimeLimit ? 6000 : 7;
        playScriptedGame(kCascade, 5, {ScriptedTurn{}, last});
        const auto data = encode(kCascade).data;
        EXPECT_EQ(data["turns"], 2);
        EXPECT_EQ(data["ending"], c.ending);
        // Only turn 1 has a move, as both stops come before the second one is written.
        EXPECT_EQ(data["moves"].get<std::string>().size(), 2u);
        EXPECT_EQ(split(data["runTimes"], ',').size(), c.runTimes);
        EXPECT_EQ(data["movePoints"], "6");
        EXPECT_EQ(data["endReason"],
                  "Turn 2 failed: " + std::string(c.stop == ScriptedTurn::Stop::TimeLimit
                                                      ? "the record stops after the board: the "
                                                        "player ran longer than 5000 ms, or the "
                                                        "judge was stopped while it ran (the "
                                                        "record cannot tell which)."
                                                      : "no move could be read from vystup.txt."));
    }
}

// The facts that are the same for every game come from their one place: in the
// page's data, and in the limits that a page of many records holds once
// instead of in each record's data.
TEST_F(PageDataTest, CarriesTheFactsOfEveryGame) {
    playScriptedGame(kCascade, 2);
    const Encoded encoded = encode(kCascade);
    const auto limits = nlohmann::json::parse(PageData::limitsJson());
    struct Fact {
        const char* key;
        std::int64_t value;
    };
    const Fact facts[] = {
        {"every", kCheckpointEvery},
        {"timeLimitMs", texts::kTimeLimitMs},
        {"maxWaves", kMaxWaves},
        {"keptWaves", static_cast<std::int64_t>(record::kMaxKeptWaves)},
        {"colours", kColourCount},
    };
    for (const Fact& fact : facts) {
        EXPECT_EQ(encoded.data[fact.key], fact.value) << fact.key;
        EXPECT_EQ(limits[fact.key], fact.value) << fact.key;
        // A single record must not carry these facts, since the page of many records has them once
        // in its limits.
        EXPECT_FALSE(encoded.record.contains(fact.key)) << fact.key;
    }
    // No other key may be in the limits, so a fact added there needs an entry in the table above.
    EXPECT_EQ(limits.size(), std::size(facts));
}

}  // namespace
}  // namespace glimmo::replay
