// Arbitrary bytes as a game record, replayed against one of two fixed games.
// The replay must never crash or hang: every input either replays clean or
// fails at a line of the input (or the one after its last). A record that
// replays clean must be exactly the lines that the replayed turns give when
// written as the judge writes them.
//
// Input layout: 1 byte  bit 0 picks the game (worked example or alternating),
//                       bit 1 asks for the waves;
//               the rest is the record.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "files/record_lines.h"
#include "fuzz/fuzz_check.h"
#include "record/record_replay.h"

namespace {

using glimmo::fuzz::fail;

constexpr const char* kWorkedExample =
    "12341234\n23412341\n34166412\n41234123\n12341234\n23512341\n34523412\n41254123\n"
    "12345612\n23456123\n65432165\n12345612\n23456123\n34561234\n45612345\n56123456\n";
constexpr const char* kAlternating =
    "12116543\n34563456\n45634563\n56345634\n63456345\n34563456\n45634563\n56345634\n"
    "12345612\n12121212\n21212121\n21212121\n23456123\n34561234\n45612345\n56123456\n";

// The game written once to a file of its own, since the replay loads a game file
// by name as the judge does.
std::string gameFile(const char* text, const char* name) {
    std::string path = "/tmp/glimmo_fuzz_record_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    GLIMMO_FUZZ_CHECK(out.good(), "cannot write the game file " + path);
    return path;
}

struct Games {
    std::string worked = gameFile(kWorkedExample, "worked.txt");
    std::string alternating = gameFile(kAlternating, "alternating.txt");
    ~Games() {
        std::remove(worked.c_str());
        std::remove(alternating.c_str());
    }
};

std::int64_t lineCount(std::string_view record) {
    std::int64_t lines = 0;
    for (std::size_t at = 0; at < record.size(); ++lines) {
        const std::size_t end = record.find('\n', at);
        at = end == std::string_view::npos ? record.size() : end + 1;
    }
    return lines;
}

// The turn's lines as the judge writes them.
std::string written(const glimmo::record::Turn& turn) {
    using namespace glimmo;
    std::string text = headerLine(turn.remainingMoves) + boardText(turn.board);
    if (turn.runTimeMs) {
        text += runTimeLine(*turn.runTimeMs);
    }
    if (turn.move) {
        text += moveLine(*turn.move);
    }
    if (turn.points) {
        text += pointsLine(*turn.points, *turn.total);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Games games;
    if (size == 0) {
        return 0;
    }
    const bool alternating = (data[0] & 1) != 0;
    const bool withWaves = (data[0] & 2) != 0;
    const std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(record, std::ios::in | std::ios::binary);
    glimmo::record::RecordReplay replay(alternating ? games.alternating : games.worked, in,
                                        withWaves);
    std::string rewritten;
    glimmo::record::Turn turn;
    try {
        while (replay.next(turn)) {
            rewritten += written(turn);
            GLIMMO_FUZZ_CHECK(turn.waves.size() <= glimmo::record::kMaxKeptWaves,
                              "too many waves kept");
        }
    } catch (const glimmo::record::AuditFailure& failure) {
        GLIMMO_FUZZ_CHECK(
            failure.line() >= 1 && failure.line() <= lineCount(record) + 1,
            "a difference outside the record, line " + std::to_string(failure.line()));
        return 0;
    } catch (const std::exception& e) {
        fail(std::string("unexpected exception: ") + e.what());
    }
    GLIMMO_FUZZ_CHECK(rewritten == record, "a clean record is not what its turns write");
    GLIMMO_FUZZ_CHECK(replay.movesPlayed() >= 0 && replay.movesPlayed() <= replay.moveCount(),
                      "more moves played than given");
    return 0;
}
