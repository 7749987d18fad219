#pragma once
// Tests of the crash path under a seccomp filter: a filter that answers one system call, timer_create,
// with an action of the test's (an error, or killing the process), as a container's profile may.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace platform::win::testing {

// Installs on the calling thread (and so the process's children from then on) a filter that
// answers timer_create with `action`; false when it cannot be set.
inline bool FilterTimerCreate(std::uint32_t action)
{
    const auto op = [](int code) { return static_cast<std::uint16_t>(code); };
    sock_filter code[] = {
        {op(BPF_LD | BPF_W | BPF_ABS), 0, 0, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))},
        {op(BPF_JMP | BPF_JEQ | BPF_K), 0, 1, static_cast<std::uint32_t>(SYS_timer_create)},
        {op(BPF_RET | BPF_K), 0, 0, action},
        {op(BPF_RET | BPF_K), 0, 0, SECCOMP_RET_ALLOW},
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace platform::win::testing
