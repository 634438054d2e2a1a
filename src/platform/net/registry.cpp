// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/registry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform::net {

namespace {

// Every live object, held here under a number that is never given out twice, so a stale handle
// cannot reach an object opened later at the same address. Looking a handle up here first makes
// a stale or foreign handle a clean failure instead of undefined behaviour.
std::mutex g_registryMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> g_registry;
std::uintptr_t g_lastId = 0;

} // namespace

Handle enrol(std::shared_ptr<Object> object)
{
    std::lock_guard lock(g_registryMutex);
    const std::uintptr_t id = ++g_lastId;
    g_registry.emplace(id, std::move(object));
    // The handle is only a number shaped as a pointer; it is never dereferenced.
    return reinterpret_cast<Handle>(id);
}

std::shared_ptr<Object> find(Handle handle)
{
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == g_registry.end() ? nullptr : it->second;
}

std::shared_ptr<Object> withdraw(Handle handle)
{
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_registry.end())
        return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    g_registry.erase(it);
    return object;
}

} // namespace platform::net
