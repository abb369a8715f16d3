#pragma once

// What every sandbox shows, read-only, without being asked: the system's
// programs and libraries, whole, and the few files of /etc that they need. On a
// merged /usr the other directories are links into /usr; where one of them, or
// an /etc entry, is missing, nothing is made for it.

#include <filesystem>

namespace glimmo::sandbox {

inline constexpr const char* kSystemDirectories[] = {"/usr",   "/bin",   "/sbin",  "/lib",
                                                     "/lib32", "/lib64", "/libx32"};

// What dynamic linking, user names, the time zone and Debian's alternatives
// (through which /usr/bin/awk, java and others are reached) need from /etc;
// the rest of it (host keys, credentials, service settings) stays hidden.
inline constexpr const char* kEtcEntries[] = {"/etc/ld.so.cache",   "/etc/alternatives",
                                              "/etc/passwd",        "/etc/group",
                                              "/etc/nsswitch.conf", "/etc/localtime"};

// Whether `path` (absolute, normal) lies in one of the system directories: a
// command sees it without being allowed it.
bool isInSystemDirectory(const std::filesystem::path& path);

// The system directory or /etc entry through which every sandbox shows `path`
// (absolute, normal, links resolved): `path` is or lies in it. Nothing when no
// sandbox shows it unasked.
const char* alwaysShownPlaceOf(const std::filesystem::path& path);

// Whether every sandbox shows `path` (as above), to every command it runs.
bool isAlwaysShown(const std::filesystem::path& path);

}  // namespace glimmo::sandbox
