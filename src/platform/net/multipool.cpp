// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/multipool.h"

#include <utility>

namespace platform::net {

MultiPtr MultiPool::take(const std::shared_ptr<const void> &trust)
{
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
            if (it->trust == trust) {
                MultiPtr multi = std::move(it->multi);
                m_idle.erase(std::next(it).base());
                return multi;
            }
        }
    }
    return MultiPtr(curl_multi_init());
}

void MultiPool::give(MultiPtr multi, std::shared_ptr<const void> trust) noexcept
{
    if (!multi)
        return;
    MultiPtr dropped; // freed outside the lock: closing its connections talks to the network
    try {
        std::lock_guard lock(m_mutex);
        if (m_idle.size() >= kMaxIdle) {
            dropped = std::move(m_idle.front().multi);
            m_idle.erase(m_idle.begin());
        }
        m_idle.push_back(Idle{std::move(multi), std::move(trust)});
    } catch (...) {
        // No room to keep it: it goes, with its connections.
    }
}

} // namespace platform::net
