// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <csignal>

#include <sys/resource.h>

// Lowers the limit on the size of the files this process writes for the guard's lifetime, so a
// write beyond it fails as on a full disk, whoever the tests run as (permissions do not stop
// root). SIGXFSZ is ignored meanwhile, so the write fails with EFBIG instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_applied = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    /// Whether the limit could be lowered.
    bool applied() const { return m_applied; }

private:
    rlimit m_saved{};
    bool m_applied = false;
    void (*m_handler)(int) = nullptr;
};
