// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

/// Makes file permissions bind the calling thread, and the threads it starts while the guard
/// lives, even when the tests run as root: the capabilities that let root past them
/// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) leave the thread's effective set and come
/// back when the guard goes (they stay permitted). For anyone else it changes nothing.
class PermissionsBind
{
public:
    PermissionsBind()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved.data()) != 0)
            return;
        std::array<__user_cap_data_struct, 2> lowered = m_saved;
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        m_applied = syscall(SYS_capset, &m_header, lowered.data()) == 0;
    }
    ~PermissionsBind()
    {
        if (m_applied)
            syscall(SYS_capset, &m_header, m_saved.data());
    }
    PermissionsBind(const PermissionsBind &) = delete;
    PermissionsBind &operator=(const PermissionsBind &) = delete;

    /// Whether the capabilities could be read and lowered.
    bool applied() const { return m_applied; }

private:
    __user_cap_header_struct m_header{};
    std::array<__user_cap_data_struct, 2> m_saved{};
    bool m_applied = false;
};

} // namespace testsupport
