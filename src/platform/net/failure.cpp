// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/failure.h"

namespace platform::net {

namespace {

thread_local Error t_lastError = Error::none;

} // namespace

void setLastError(Error error) noexcept
{
    t_lastError = error;
}

Error lastError()
{
    return t_lastError;
}

} // namespace platform::net
