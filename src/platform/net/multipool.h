// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/curlptr.h"

namespace platform::net {

/// The multi handles of a session's finished exchanges, each holding in its connection cache the
/// connection its exchange left open, kept for the session's next exchanges: a request takes one
/// when it is made and gives it back when it goes, so a series of exchanges with one server goes
/// over a kept-alive connection instead of a new connection (and TLS handshake) each time, and
/// exchanges running at once on several threads each keep one of their own.
///
/// A multi handle is used by one request at a time, which drives it on one thread at a time, as
/// libcurl requires; the pool's list alone is shared, under a mutex. A handle is given back only
/// with the trust it was used with (`trust`, compared by identity): connections verified against
/// certificates trusted no longer are never reused.
class MultiPool
{
public:
    /// The most idle handles kept; a handle given back beyond them is freed with its connections.
    static constexpr std::size_t kMaxIdle = 8;

    MultiPool() = default;
    MultiPool(const MultiPool &) = delete;
    MultiPool &operator=(const MultiPool &) = delete;

    /// An idle handle last used with `trust`, the most recently given back first; a new one when
    /// there is none (null when libcurl cannot make one).
    MultiPtr take(const std::shared_ptr<const void> &trust);
    /// Keeps `multi`, with its open connections, for a later exchange with the same trust.
    void give(MultiPtr multi, std::shared_ptr<const void> trust) noexcept;

private:
    struct Idle
    {
        MultiPtr multi;
        std::shared_ptr<const void> trust;
    };
    std::mutex m_mutex;
    std::vector<Idle> m_idle;
};

} // namespace platform::net
