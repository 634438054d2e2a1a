// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/stalledserver.h"

namespace testsupport {

StalledServer::StalledServer()
    : m_server([this](RawConnection &connection) {
          // A connection that closes or stays idle before a whole request sets neither flag.
          if (!connection.readRequest())
              return;
          // Set before the stall, so a test can see it while the fetch still hangs.
          m_hasRequest = true;
          connection.stall();
          // The stall ends either on the server's stop or on the client's close; only the latter
          // counts.
          if (!m_server.stopping())
              m_closedByClient = true;
      })
{
}

} // namespace testsupport
