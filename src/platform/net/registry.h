#pragma once

#include <memory>

#include "platform/net/net.h"

// The handle registry: every live object of this layer, under the number its handle carries.
namespace platform::net {

/// What a handle stands for: a session, a connection or a request.
struct Object
{
    virtual ~Object() = default;
};

/// Takes object into the registry and returns its new handle.
Handle enrol(std::unique_ptr<Object> object);

/// The object behind handle; nullptr for none, a closed or an unknown handle.
Object *find(Handle handle);

/// The object behind handle when it is a T; nullptr otherwise.
template <class T>
T *lookup(Handle handle)
{
    return dynamic_cast<T *>(find(handle));
}

/// Takes the object behind handle out of the registry and hands it over; nullptr when there is
/// none. The handle is unknown from then on.
std::unique_ptr<Object> withdraw(Handle handle);

} // namespace platform::net
