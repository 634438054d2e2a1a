// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/net/net.h"

// How this layer fails: every public call reports by its result and leaves the reason for
// lastError() on the calling thread; nothing throws out of it.
namespace platform::net {

/// Leaves error for lastError() on this thread.
void setLastError(Error error) noexcept;

/// Leaves error for lastError() and returns false, for the calls that answer with a Boolean.
inline bool fail(Error error) noexcept
{
    setLastError(error);
    return false;
}

/// Leaves error for lastError() and returns none, for the calls that answer with a handle.
inline Handle failHandle(Error error) noexcept
{
    setLastError(error);
    return nullptr;
}

/// Runs the body of a public call. The public operations never throw: running out of memory
/// anywhere inside is a failure like any other, reported as Error::outOfMemory with onFailure.
template <class Result, class Body>
Result guarded(Result onFailure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        setLastError(Error::outOfMemory);
        return onFailure;
    }
}

} // namespace platform::net
