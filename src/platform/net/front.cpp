// The program's side of net.h: each call goes through the table of the internet module, loaded
// once on first need (see module.h).
#include "platform/net/module.h"

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <dlfcn.h>

#include "platform/net/calls.h"

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

namespace platform::net {

namespace {

struct Module
{
    std::mutex mutex;      // guards path, loader and initialised
    std::string path;
    std::jthread loader;
    std::once_flag once;
    const Calls *calls = nullptr; // written once, inside the once_flag's call
    std::atomic<bool> ready{false};
    bool initialised = false;
};

Module &module()
{
    static Module instance;
    return instance;
}

thread_local Error t_frontError = Error::none;

// Loads the module and starts the library stack. The handle is never closed: the TLS library
// registers its own clean-up for the end of the process, which must find its code still mapped.
void load(Module &m)
{
    std::string path;
    {
        std::lock_guard lock(m.mutex);
        path = m.path;
    }
    if (path.empty()) {
        std::fputs("selvoran: the internet module's place is not known\n", stderr);
        return;
    }
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *reason = dlerror();
        std::fprintf(stderr, "selvoran: cannot load the internet module: %s\n",
                     reason != nullptr ? reason : path.c_str());
        return;
    }
    using Entry = const Calls *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, SELVORAN_NET_CALLS_SYMBOL));
    const Calls *calls = entry != nullptr ? entry() : nullptr;
    if (calls == nullptr || calls->size != sizeof(Calls) || std::strcmp(calls->version, SELVORAN_VERSION) != 0) {
        std::fprintf(stderr, "selvoran: %s is not this build's internet module\n", path.c_str());
        return;
    }
    calls->start();
    {
        std::lock_guard lock(m.mutex);
        m.initialised = true;
    }
    m.calls = calls;
    m.ready.store(true, std::memory_order_release);
}

// The module's calls, loading it first if need be; null when it cannot be loaded.
const Calls *calls()
{
    Module &m = module();
    if (!m.ready.load(std::memory_order_acquire))
        std::call_once(m.once, [&m] { load(m); });
    return m.calls;
}

// The module's calls for a call about to be forwarded: the front's own error is cleared, so that
// lastError() then reports the module's.
const Calls *reach()
{
    t_frontError = Error::none;
    return calls();
}

bool unavailable()
{
    t_frontError = Error::internalError;
    return false;
}

Handle unavailableHandle()
{
    t_frontError = Error::internalError;
    return nullptr;
}

// Sessions opened while the module is not loaded yet. The window opens its session as it is
// created, before its first paint; loading the module for it would put libcurl back in front of
// that paint. Such a session gets a number of the front's own, from a range the module never
// gives out, and the module's session behind it is opened when the session is first used.
constexpr std::uintptr_t deferredMark = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 2);

struct DeferredSessions
{
    std::mutex mutex;
    std::uintptr_t last = 0;
    std::map<std::uintptr_t, Handle> open; // the module's session, none until first used
};

DeferredSessions &deferredSessions()
{
    static DeferredSessions instance;
    return instance;
}

bool isDeferred(Handle handle)
{
    return (reinterpret_cast<std::uintptr_t>(handle) & deferredMark) != 0;
}

// The module's handle for handle: itself, or for a deferred session the module's session behind
// it, opened now if need be. An unknown deferred number goes to the module as it is, which
// refuses it as any unknown handle.
Handle moduleHandle(const Calls &c, Handle handle)
{
    if (!isDeferred(handle))
        return handle;
    DeferredSessions &d = deferredSessions();
    std::lock_guard lock(d.mutex);
    auto it = d.open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == d.open.end())
        return handle;
    if (it->second == nullptr)
        it->second = c.openSession();
    return it->second != nullptr ? it->second : handle;
}

} // namespace

void setModulePath(std::string path)
{
    Module &m = module();
    std::lock_guard lock(m.mutex);
    m.path = std::move(path);
}

void loadModuleInBackground()
{
    Module &m = module();
    std::lock_guard lock(m.mutex);
    if (m.loader.joinable() || m.ready.load())
        return;
    try {
        m.loader = std::jthread([] {
            if (const Calls *c = calls())
                c->warmUp();
        });
    } catch (const std::system_error &) {
        // No thread to spare: the first call loads the module instead.
    }
}

bool moduleLoaded()
{
    return module().ready.load(std::memory_order_acquire);
}

GlobalInit::GlobalInit() = default;

GlobalInit::~GlobalInit()
{
    Module &m = module();
    std::jthread loader;
    {
        std::lock_guard lock(m.mutex);
        loader = std::move(m.loader);
    }
    if (loader.joinable())
        loader.join();
    bool initialised = false;
    {
        std::lock_guard lock(m.mutex);
        initialised = std::exchange(m.initialised, false);
    }
    if (initialised)
        m.calls->finish();
}

Handle openSession()
{
    if (moduleLoaded())
        return reach()->openSession();
    try {
        DeferredSessions &d = deferredSessions();
        std::lock_guard lock(d.mutex);
        const std::uintptr_t number = deferredMark | ++d.last;
        d.open.emplace(number, nullptr);
        t_frontError = Error::none;
        return reinterpret_cast<Handle>(number);
    } catch (const std::bad_alloc &) {
        t_frontError = Error::outOfMemory;
        return nullptr;
    }
}

bool closeHandle(Handle handle)
{
    if (isDeferred(handle)) {
        Handle behind = nullptr;
        {
            DeferredSessions &d = deferredSessions();
            std::lock_guard lock(d.mutex);
            auto it = d.open.find(reinterpret_cast<std::uintptr_t>(handle));
            if (it == d.open.end()) {
                t_frontError = Error::invalidHandle;
                return false;
            }
            behind = it->second;
            d.open.erase(it);
        }
        // A session never used needs no module to close.
        if (behind == nullptr)
            return true;
        return reach()->closeHandle(behind);
    }
    const Calls *c = reach();
    return c != nullptr ? c->closeHandle(handle) : unavailable();
}

bool crackUrl(std::string_view url, UrlParts &parts)
{
    const Calls *c = reach();
    return c != nullptr ? c->crackUrl(url, parts) : unavailable();
}

Handle connect(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context)
{
    const Calls *c = reach();
    return c != nullptr ? c->connect(moduleHandle(*c, session), host, port, context) : unavailableHandle();
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t context)
{
    const Calls *c = reach();
    return c != nullptr ? c->openRequest(connection, method, object, version, flags, context)
                        : unavailableHandle();
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    const Calls *c = reach();
    return c != nullptr ? c->sendRequest(request, headers, optional) : unavailable();
}

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length, std::uint32_t &index)
{
    const Calls *c = reach();
    return c != nullptr ? c->queryInfo(request, level, buffer, length, index) : unavailable();
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    const Calls *c = reach();
    return c != nullptr ? c->queryDataAvailable(request, available) : unavailable();
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    const Calls *c = reach();
    return c != nullptr ? c->readFile(request, buffer, size, read) : unavailable();
}

Error lastError()
{
    // The front's own failures (no module, a closed deferred session) are reported by the front;
    // once a call has reached the module, the module's error is the one left.
    if (t_frontError != Error::none || !moduleLoaded())
        return t_frontError;
    return calls()->lastError();
}

void setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds idle,
                           std::chrono::milliseconds exchange)
{
    if (const Calls *c = reach())
        c->setTimeoutsForTesting(connect, idle, exchange);
}

void addCaCertificateForTesting(const std::string &pemFile)
{
    if (const Calls *c = reach())
        c->addCaCertificateForTesting(pemFile);
}

} // namespace platform::net
