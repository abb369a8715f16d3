#include "sandbox/session_filter.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

namespace glimmo::sandbox {

namespace {

// The system call numbers are those of the calling convention the filter
// sees, not of this program's build: a 32-bit glimmo may sandbox a 64-bit
// player and the other way round, so both x86 conventions are listed.
constexpr std::uint32_t kX32Bit = 0x40000000;
constexpr std::uint32_t kX86_64Setsid = 112;
constexpr std::uint32_t kX86_64Setpgid = 109;
constexpr std::uint32_t kI386Setsid = 66;
constexpr std::uint32_t kI386Setpgid = 57;

constexpr std::uint32_t kRefused = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);

constexpr sock_filter statement(std::uint16_t code, std::uint32_t k) { return {code, 0, 0, k}; }
constexpr sock_filter jumpIfEqual(std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse) {
    return {BPF_JMP | BPF_JEQ | BPF_K, ifTrue, ifFalse, k};
}

// Each convention's numbers in turn; every jump to a refused call lands on
// the last statement.
constexpr sock_filter kFilter[] = {
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    jumpIfEqual(AUDIT_ARCH_X86_64, 0, 6),
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    jumpIfEqual(kX86_64Setsid, 9, 0),
    jumpIfEqual(kX86_64Setpgid, 8, 0),
    jumpIfEqual(kX86_64Setsid | kX32Bit, 7, 0),
    jumpIfEqual(kX86_64Setpgid | kX32Bit, 6, 0),
    statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    jumpIfEqual(AUDIT_ARCH_I386, 0, 3),
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    jumpIfEqual(kI386Setsid, 2, 0),
    jumpIfEqual(kI386Setpgid, 1, 0),
    statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    statement(BPF_RET | BPF_K, kRefused),
};

}  // namespace

bool keepInOneSession() {
#if defined(__x86_64__) || defined(__i386__)
    const sock_fprog program{static_cast<unsigned short>(sizeof kFilter / sizeof kFilter[0]),
                             const_cast<sock_filter*>(kFilter)};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#else
    return true;
#endif
}

}  // namespace glimmo::sandbox
