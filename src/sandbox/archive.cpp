/*
 * Writes and reads the binary form of the archive's entries. encodeHeader lays out the fixed
 * fields and then the path; decodeFixedHeader reads the same offsets back and refuses fields out
 * of range before a caller relies on their lengths. takeEntry builds on it for an archive held in
 * memory, adds the path check of isSafePath, and moves the caller's view one entry forward on each
 * success.
 */
#include "sandbox/archive.h"

#include <algorithm>

namespace glimmo::sandbox {

namespace {

void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
}

// Goes from the last byte down, so that the first ends up lowest: 2C 01 00 00 gives 0, 0, 1 and
// then 0x12C, which is 300.
std::uint64_t readLittleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool carriesBytes(EntryKind kind) {
    return kind == EntryKind::kFile || kind == EntryKind::kExecutable;
}

bool isKnown(char kind) {
    switch (static_cast<EntryKind>(kind)) {
        case EntryKind::kFile:
        case EntryKind::kExecutable:
        case EntryKind::kDirectory:
        case EntryKind::kRemoval:
        case EntryKind::kEnd:
            return true;
    }
    return false;
}

}  // namespace

std::string encodeHeader(const EntryHeader& header) {
    std::string out(1, static_cast<char>(header.kind));
    appendLittleEndian(out, header.path.size(), 4);
    appendLittleEndian(out, header.size, 8);
    out += header.path;
    return out;
}

bool isSafePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathBytes || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // With no further slash the length is far too big and substr cuts it at the path's end. A
        // leading, doubled or trailing slash gives an empty name, so "/a", "a//b" and "a/" are all
        // refused.
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

std::size_t depthOf(std::string_view path) {
    return path.empty() ? 0
                        : static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

std::optional<FixedHeader> decodeFixedHeader(const unsigned char (&bytes)[kFixedHeaderBytes],
                                             std::uint64_t maxSize) {
    if (!isKnown(static_cast<char>(bytes[0]))) {
        return std::nullopt;
    }
    const FixedHeader header{static_cast<EntryKind>(bytes[0]),
                             static_cast<std::uint32_t>(readLittleEndian(bytes + 1, 4)),
                             readLittleEndian(bytes + 5, 8)};
    const bool pathless = header.kind == EntryKind::kEnd;
    // The end entry must have no path and every other kind must have one.
    if ((pathless ? header.pathLength != 0 : header.pathLength == 0) ||
        header.pathLength > kMaxPathBytes || header.size > maxSize ||
        (!carriesBytes(header.kind) && header.size != 0)) {
        return std::nullopt;
    }
    return header;
}

std::optional<EntryHeader> takeEntry(std::string_view& archive, std::string_view& bytes,
                                     std::uint64_t maxSize) {
    if (archive.size() < kFixedHeaderBytes) {
        return std::nullopt;
    }
    unsigned char fixed[kFixedHeaderBytes];
    for (std::size_t i = 0; i < kFixedHeaderBytes; ++i) {
        fixed[i] = static_cast<unsigned char>(archive[i]);
    }
    const auto header = decodeFixedHeader(fixed, maxSize);
    // The subtraction cannot wrap, since the fixed part was found to be there.
    if (!header || archive.size() - kFixedHeaderBytes < header->pathLength + header->size) {
        return std::nullopt;
    }
    EntryHeader entry{header->kind,
                      std::string(archive.substr(kFixedHeaderBytes, header->pathLength)),
                      header->size};
    if (entry.kind != EntryKind::kEnd && !isSafePath(entry.path)) {
        return std::nullopt;
    }
    // Both views change only after every check has passed, so a failed call leaves them as they
    // were. `bytes` points into the archive's own storage and is valid only as long as that is.
    bytes = archive.substr(kFixedHeaderBytes + header->pathLength, header->size);
    archive.remove_prefix(kFixedHeaderBytes + header->pathLength + header->size);
    return entry;
}

}  // namespace glimmo::sandbox
