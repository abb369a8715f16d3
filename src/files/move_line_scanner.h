#pragma once

// Reads the move line (everything before the first LF) number by number, as
// four `>> int` reads of the line put into a string stream of the classic
// locale would, followed by a skip of white space. It works on the stream
// directly and keeps nothing of the line, so a line of any length is judged in
// constant memory; it stops at the first LF (consumed) or earlier, as soon as
// the outcome is settled.

#include <array>
#include <cstdint>
#include <istream>

namespace glimmo {

enum class MoveLineOutcome {
    NoLine,           // not a single byte could be read (or a read error)
    ReadFailed,       // one of the four reads failed
    TextAfterFourth,  // something other than white space follows the fourth number
    FourNumbers,      // four numbers and nothing else
};

struct ScannedMoveLine {
    MoveLineOutcome outcome = MoveLineOutcome::NoLine;
    std::array<std::int32_t, 4> numbers{};  // valid for FourNumbers
};

ScannedMoveLine scanMoveLine(std::istream& in);

}  // namespace glimmo
