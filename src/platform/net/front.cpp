// The program's side of net.h: each call goes through the table of the internet module, loaded
// once on first need (see module.h).
#include "platform/net/module.h"

#include <atomic>
#include <cstdio>
#include <cstring>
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
    const Calls *c = calls();
    return c != nullptr ? c->openSession() : unavailableHandle();
}

bool closeHandle(Handle handle)
{
    const Calls *c = calls();
    return c != nullptr ? c->closeHandle(handle) : unavailable();
}

bool crackUrl(std::string_view url, UrlParts &parts)
{
    const Calls *c = calls();
    return c != nullptr ? c->crackUrl(url, parts) : unavailable();
}

Handle connect(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context)
{
    const Calls *c = calls();
    return c != nullptr ? c->connect(session, host, port, context) : unavailableHandle();
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t context)
{
    const Calls *c = calls();
    return c != nullptr ? c->openRequest(connection, method, object, version, flags, context)
                        : unavailableHandle();
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    const Calls *c = calls();
    return c != nullptr ? c->sendRequest(request, headers, optional) : unavailable();
}

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length, std::uint32_t &index)
{
    const Calls *c = calls();
    return c != nullptr ? c->queryInfo(request, level, buffer, length, index) : unavailable();
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    const Calls *c = calls();
    return c != nullptr ? c->queryDataAvailable(request, available) : unavailable();
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    const Calls *c = calls();
    return c != nullptr ? c->readFile(request, buffer, size, read) : unavailable();
}

Error lastError()
{
    const Calls *c = moduleLoaded() ? calls() : nullptr;
    return c != nullptr ? c->lastError() : t_frontError;
}

void setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds idle,
                           std::chrono::milliseconds exchange)
{
    if (const Calls *c = calls())
        c->setTimeoutsForTesting(connect, idle, exchange);
}

void addCaCertificateForTesting(const std::string &pemFile)
{
    if (const Calls *c = calls())
        c->addCaCertificateForTesting(pemFile);
}

} // namespace platform::net
