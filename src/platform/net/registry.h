// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include "platform/net/net.h"

// The handle registry: every live object of this layer, under the number its handle carries.
//
// Ownership is shared: the registry holds one reference, and each call on a handle holds another
// for as long as it runs, so closeHandle() on one thread cannot free an object that a call on
// another thread is still using. Closing drops the registry's reference; the object is destroyed
// by whichever side lets go last.
namespace platform::net {

/// What a handle stands for: a session, a connection or a request.
struct Object
{
    virtual ~Object() = default;
    /// Called by closeHandle() on the closing thread, once the handle is unknown; a call that
    /// looked the handle up before may still be running on another thread. Must be safe to run
    /// alongside any call on the object.
    virtual void close() noexcept {}
};

/// Takes object into the registry and returns its new handle.
Handle enrol(std::shared_ptr<Object> object);

/// The object behind handle; empty for none, a closed or an unknown handle.
std::shared_ptr<Object> find(Handle handle);

/// The object behind handle when it is a T; empty otherwise.
template <class T>
std::shared_ptr<T> lookup(Handle handle)
{
    return std::dynamic_pointer_cast<T>(find(handle));
}

/// Takes the object behind handle out of the registry and hands the registry's reference over;
/// empty when there is none. The handle is unknown from then on.
std::shared_ptr<Object> withdraw(Handle handle);

} // namespace platform::net
