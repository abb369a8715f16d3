#pragma once

// Keeping every process of a sandbox in the session it was started in.
//
// The kernel's automatic grouping gives each session an equal share of the
// processors, whatever the number of processes in it: a player that puts
// each of many busy processes in a session of its own would take the
// machine from the game beside it. A seccomp filter refuses setsid and
// setpgid (with EPERM), so that all the sandbox's processes stay in the one
// session that bubblewrap makes, which the kernel then schedules as one
// (where automatic grouping is on: /proc/sys/kernel/sched_autogroup_enabled).

namespace glimmo::sandbox {

// Installs the filter on the calling process and everything it starts;
// async-signal-safe, for a child between fork and exec. False when the
// kernel refused it. On processors other than x86 nothing is filtered.
bool keepInOneSession();

}  // namespace glimmo::sandbox
