#pragma once

// The exit statuses of every glimmo command (glimmo sandbox passes its
// command's own on, and says 125 when it makes no sandbox).

namespace glimmo::cli {

inline constexpr int kSucceeded = 0;
// What was checked is not as it should be: a record that differs from its
// game, a record that a page refuses, an arena's game that failed its audit.
inline constexpr int kCheckFailed = 1;
// The command line or an input cannot be used: nothing was done.
inline constexpr int kUnusable = 2;

}  // namespace glimmo::cli
