#pragma once

// Whole writes and reads on a descriptor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmo::process {

// Writes every byte, retrying across interruptions and short writes; false
// at an error.
bool writeAll(int descriptor, std::string_view bytes);

// Appends everything up to the end of input to `into`, retrying across
// interruptions; false at an error (what came before it stays in `into`).
bool readAll(int descriptor, std::string& into);

// Exactly `size` bytes, retried across interruptions; false at an error or
// an early end.
bool readExactly(int descriptor, char* buffer, std::size_t size);

// Copies `size` bytes from one descriptor to the other; when the source ends
// early, the rest is written as zeros, so that a stream of entries stays in
// step. False at an error.
bool copyBytes(int from, int to, std::uint64_t size);

}  // namespace glimmo::process
