#pragma once

// The archive that carries a working directory into the sandbox and its
// changes back out: a sequence of entries, each a fixed header (kind, path
// length, size, little-endian) followed by the path and, for a file, its
// bytes; an end entry closes it. Paths are relative, '/'-separated, and
// checked on every read, since an archive from inside the sandbox is hostile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmo::sandbox {

enum class EntryKind : char {
    kFile = 'F',
    kExecutable = 'X',  // a file with its executable bits set
    kDirectory = 'D',
    kRemoval = 'R',  // a file that was copied in and is gone
    kEnd = 'E',
};

struct EntryHeader {
    EntryKind kind = EntryKind::kEnd;
    std::string path;
    std::uint64_t size = 0;  // bytes that follow the path (files only)
};

inline constexpr std::size_t kFixedHeaderBytes = 13;
inline constexpr std::size_t kMaxPathBytes = 4096;
inline constexpr std::size_t kMaxNameBytes = 255;
// The most entries a working directory may hold to be copied.
inline constexpr std::size_t kMaxEntries = 65536;
// The most components a path copied in or back may have: what lies deeper is
// left out, so that a walk of the tree holds a bounded number of descriptors.
inline constexpr std::size_t kMaxDepth = 64;

// The header as written, path included.
std::string encodeHeader(const EntryHeader& header);

// A relative path of non-empty components, none of them "." or "..", no NUL,
// within the length bounds.
bool isSafePath(std::string_view path);

// The number of components of a relative path.
std::size_t depthOf(std::string_view path);

// The kind, path length and size from the fixed part of a header; nothing
// when the kind is unknown, the path length out of bounds or the size beyond
// `maxSize` (or not zero where the kind carries no bytes).
struct FixedHeader {
    EntryKind kind;
    std::uint32_t pathLength;
    std::uint64_t size;
};
std::optional<FixedHeader> decodeFixedHeader(const unsigned char (&bytes)[kFixedHeaderBytes],
                                             std::uint64_t maxSize);

// The first entry of `archive`, whose path and bytes (in `bytes`) it
// consumes; nothing when it is malformed or cut short.
std::optional<EntryHeader> takeEntry(std::string_view& archive, std::string_view& bytes,
                                     std::uint64_t maxSize);

}  // namespace glimmo::sandbox
