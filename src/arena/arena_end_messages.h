#pragma once

// The end messages that the arena itself writes for a game whose judge gave no
// result it can trust; each names an error kind of its own.

#include <chrono>
#include <string>
#include <string_view>

namespace glimmo::arena {

inline constexpr std::string_view kJudgeHungPrefix = "arena: the judge did not finish within ";
inline constexpr std::string_view kBadRecordPrefix = "arena: the record ";
inline constexpr std::string_view kAuditRejectedPrefix = "audit: ";
inline constexpr std::string_view kNotRunnablePrefix = "arena: the player could not be run: ";

// "12 s", or "1500 ms" when not whole seconds.
std::string durationText(std::chrono::milliseconds duration);

// "arena: the judge did not finish within 12 s" (in ms when not whole seconds).
std::string judgeHungMessage(std::chrono::milliseconds bound);

// "arena: the record " and what is wrong with it ("zaznam.txt is not a regular file").
std::string badRecordMessage(const std::string& problem);

// "audit: " and the audit's first difference.
std::string auditRejectedMessage(const std::string& difference);

// "arena: the player could not be run: " and why ("its build failed (exit
// status 1)", "its command was not found (exit status 127)").
std::string notRunnableMessage(const std::string& reason);

}  // namespace glimmo::arena
