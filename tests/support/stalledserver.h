// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <string>

#include "support/rawserver.h"

namespace testsupport {

/// A loopback server that reads the request on each connection and never answers: a fetch to it
/// hangs until the client gives up. Notes whether a request came and whether the client, rather
/// than the server's own stop, closed the connection.
class StalledServer
{
public:
    StalledServer();

    /// "http://127.0.0.1:<port>"
    std::string url() const { return m_server.url(); }
    /// True once a whole request has arrived.
    bool hasRequest() const { return m_hasRequest; }
    /// True once the client has closed a connection it had sent its request on.
    bool closedByClient() const { return m_closedByClient; }

private:
    std::atomic<bool> m_hasRequest{false};
    std::atomic<bool> m_closedByClient{false};
    RawServer m_server; // last: its thread writes the flags above, so it stops before they go
};

} // namespace testsupport
