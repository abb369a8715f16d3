#pragma once

// How glimmo and the page's server (glimmo_page_server, beside glimmo) speak.
// glimmo starts it as
//   glimmo_page_server [HOST:]PORT played-here|played-elsewhere DIR...
// with a pipe on its standard input and one on its standard output. Once it
// listens, it writes kUrlPrefix, the page's address with its token, and a
// line feed; an address it cannot listen on it names on standard error and
// exits with status 2, writing nothing. glimmo writes kArenaEndedLine when
// the arena it plays has ended; when glimmo closes the pipe (or is gone), the
// server ends.

namespace glimmo::live_page {

inline constexpr const char* kServerProgram = "glimmo_page_server";
inline constexpr const char* kPlayedHere = "played-here";
inline constexpr const char* kPlayedElsewhere = "played-elsewhere";
inline constexpr const char* kUrlPrefix = "The arena's page: ";
inline constexpr const char* kArenaEndedLine = "ended\n";

}  // namespace glimmo::live_page
