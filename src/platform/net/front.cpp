// The program's side of net.h: each call goes to the internet helper (see helper.h).
#include "platform/net/helper.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/net/net.h"
#include "platform/net/wire.h"

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

extern char **environ;

namespace platform::net {

namespace {

using namespace std::chrono_literals;
using wire::Op;

// How long a starting helper may take to name its build.
constexpr int greetingTimeoutMs = 10000;

thread_local Error t_lastError = Error::none;

bool fail(Error error)
{
    t_lastError = error;
    return false;
}

Handle failHandle(Error error)
{
    t_lastError = error;
    return nullptr;
}

// A running helper process. busy counts the connections and requests open in it and the calls
// under way; it is stopped only when that has stayed 0 for the idle time.
struct Helper
{
    std::uint64_t generation = 0; // which helper this is, from 1 on
    pid_t pid = 0;
    wire::UniqueFd control;
    std::size_t busy = 0;
};

enum class Kind { session, connection, request };

// What a handle of the front names: the helper's handle behind it (remote), in the helper of
// `generation`. A session's remote is opened in each helper on first use (0: not yet).
struct Entry
{
    Kind kind = Kind::session;
    std::uint64_t generation = 0;
    std::uint64_t remote = 0;
};

// One value of a response head as the helper answered for it (see wire::headLevels).
struct HeadValue
{
    bool ok = false;
    Error error = Error::none;
    std::uint64_t length = 0;
    std::uint32_t index = 0;
    std::string text;
};

// What the front keeps of a request's exchange: the head's values that came with sendRequest()'s
// answer, and body bytes read ahead that its caller has not taken yet.
struct Exchange
{
    std::optional<std::array<HeadValue, std::size(wire::headLevels)>> head;
    std::string readAhead;
};

struct TestSettings
{
    std::chrono::milliseconds connect{0}, idle{0}, exchange{0};
    std::string caFile;
};

struct Front
{
    std::mutex startMutex; // one helper starts at a time
    std::mutex mutex;      // guards everything below
    std::condition_variable_any changed; // busy or the running helper changed
    std::string path;
    std::optional<Helper> helper;
    std::uint64_t lastGeneration = 0;
    std::map<std::uint64_t, Entry> handles;
    std::map<std::uint64_t, Exchange> exchanges; // of the open requests
    std::uint64_t lastNumber = 0;
    std::chrono::milliseconds idleTime = 20s;
    TestSettings testSettings;
    bool startFailureReported = false;
    bool endReported = false;
    std::jthread starter;
    std::jthread reaper;
};

Front &front()
{
    static Front instance;
    return instance;
}

// The front's handle numbers come from a range no pointer-sized small number falls in, and are
// never given out twice.
constexpr std::uint64_t handleMark = std::uint64_t{1} << 62;

void report(bool &reported, const std::string &reason)
{
    if (std::exchange(reported, true))
        return;
    std::fprintf(stderr, "selvoran: %s\n", reason.c_str());
}

// Ends a helper: its control socket closes, which ends it, and it is killed in case it hangs.
void stop(Helper helper)
{
    helper.control.reset();
    ::kill(helper.pid, SIGKILL);
    int status = 0;
    while (::waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the helper at path and greets it with the test settings; the reason when it fails.
std::optional<Helper> launch(const std::string &path, const TestSettings &settings, std::string &reason)
{
    if (path.empty()) {
        reason = "the internet helper's place is not known";
        return std::nullopt;
    }
    wire::UniqueFd ours, theirs;
    if (!wire::socketPair(ours, theirs)) {
        reason = std::string("cannot start the internet helper: ") + std::strerror(errno);
        return std::nullopt;
    }
    // dup2 onto the same number would leave the descriptor closed on exec.
    if (theirs.get() == wire::controlFd)
        theirs.reset(::fcntl(theirs.get(), F_DUPFD_CLOEXEC, wire::controlFd + 1));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), wire::controlFd);
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = theirs ? ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) : errno;
    posix_spawn_file_actions_destroy(&actions);
    theirs.reset();
    if (spawned != 0) {
        reason = "cannot start the internet helper " + path + ": " + std::strerror(spawned);
        return std::nullopt;
    }
    Helper helper;
    helper.pid = pid;
    helper.control = std::move(ours);
    std::string greeting;
    if (!wire::waitForFrame(helper.control.get(), greetingTimeoutMs) ||
        !wire::receiveFrame(helper.control.get(), greeting) || greeting != SELVORAN_VERSION) {
        reason = path + " is not this build's internet helper";
        stop(std::move(helper));
        return std::nullopt;
    }
    wire::Writer out;
    out.u64(static_cast<std::uint64_t>(settings.connect.count()))
        .u64(static_cast<std::uint64_t>(settings.idle.count()))
        .u64(static_cast<std::uint64_t>(settings.exchange.count()))
        .text(settings.caFile);
    if (!wire::sendFrame(helper.control.get(), out.bytes())) {
        reason = "the internet helper ended as it started";
        stop(std::move(helper));
        return std::nullopt;
    }
    return helper;
}

// Stops the running helper once it has been idle for the idle time, until the front ends.
void reap(std::stop_token stopping)
{
    Front &f = front();
    std::unique_lock lock(f.mutex);
    while (!stopping.stop_requested()) {
        if (!f.changed.wait(lock, stopping, [&f] { return f.helper && f.helper->busy == 0; }))
            return;
        const std::uint64_t generation = f.helper->generation;
        const bool stirred = f.changed.wait_for(lock, stopping, f.idleTime, [&f, generation] {
            return !f.helper || f.helper->generation != generation || f.helper->busy > 0;
        });
        if (stirred || stopping.stop_requested())
            continue;
        Helper idle = std::move(*f.helper);
        f.helper.reset();
        lock.unlock();
        stop(std::move(idle));
        lock.lock();
    }
}

// The running helper, started first if need be, held busy for one call: its generation, or none
// (Error::internalError) when it cannot be started.
std::optional<std::uint64_t> hold()
{
    Front &f = front();
    {
        std::lock_guard lock(f.mutex);
        if (f.helper) {
            ++f.helper->busy;
            return f.helper->generation;
        }
    }
    std::lock_guard starting(f.startMutex);
    std::string path;
    TestSettings settings;
    {
        std::lock_guard lock(f.mutex);
        if (f.helper) {
            ++f.helper->busy;
            return f.helper->generation;
        }
        path = f.path;
        settings = f.testSettings;
    }
    std::string reason;
    std::optional<Helper> started = launch(path, settings, reason);
    std::lock_guard lock(f.mutex);
    if (!started) {
        report(f.startFailureReported, reason);
        t_lastError = Error::internalError;
        return std::nullopt;
    }
    started->generation = ++f.lastGeneration;
    started->busy = 1;
    f.helper = std::move(started);
    if (!f.reaper.joinable()) {
        try {
            f.reaper = std::jthread(reap);
        } catch (const std::system_error &) {
            // No thread to spare: the helper stays until the program ends.
        }
    }
    f.changed.notify_all();
    return f.helper->generation;
}

// Lets go of what hold() or use() took, when that helper is still the running one.
void release(std::uint64_t generation)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    if (f.helper && f.helper->generation == generation && f.helper->busy > 0 && --f.helper->busy == 0)
        f.changed.notify_all();
}

// The entry behind handle, when it names an object of that kind; its helper held busy for one call.
std::optional<Entry> use(Handle handle, Kind kind)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto it = f.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == f.handles.end() || it->second.kind != kind) {
        t_lastError = Error::invalidHandle;
        return std::nullopt;
    }
    if (!f.helper || f.helper->generation != it->second.generation) {
        // The helper it was opened in has ended.
        t_lastError = Error::internalError;
        return std::nullopt;
    }
    ++f.helper->busy;
    return it->second;
}

Handle enrol(Entry entry)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const std::uint64_t number = handleMark | ++f.lastNumber;
    f.handles.emplace(number, entry);
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(number));
}

// This thread's socket to a helper; a thread's socket goes with the thread.
struct Channel
{
    std::uint64_t generation = 0;
    wire::UniqueFd socket;
};

thread_local Channel t_channel;

// This thread's socket to the helper of generation (held busy by the caller), made if need be.
int channelTo(std::uint64_t generation)
{
    if (t_channel.socket && t_channel.generation == generation)
        return t_channel.socket.get();
    t_channel = Channel();
    wire::UniqueFd ours, theirs;
    if (!wire::socketPair(ours, theirs))
        return -1;
    Front &f = front();
    std::lock_guard lock(f.mutex);
    if (!f.helper || f.helper->generation != generation || !wire::sendDescriptor(f.helper->control.get(), theirs.get()))
        return -1;
    t_channel.generation = generation;
    t_channel.socket = std::move(ours);
    return t_channel.socket.get();
}

// Sends a call to the helper of generation and reads its answer's result and error. When the
// helper does not answer, it is taken for ended: it is stopped, and the next call starts another.
std::optional<wire::Reader> ask(std::uint64_t generation, const wire::Writer &call, std::string &answer)
{
    const int socket = channelTo(generation);
    if (socket >= 0 && wire::sendFrame(socket, call.bytes()) && wire::receiveFrame(socket, answer))
        return wire::Reader(answer);
    t_channel = Channel();
    Front &f = front();
    std::optional<Helper> ended;
    {
        std::lock_guard lock(f.mutex);
        if (f.helper && f.helper->generation == generation) {
            ended = std::move(f.helper);
            f.helper.reset();
            report(f.endReported, "the internet helper ended in the middle of a call");
        }
    }
    if (ended)
        stop(std::move(*ended));
    t_lastError = Error::internalError;
    return std::nullopt;
}

// The result of an answer: its success, with its error left for lastError().
bool result(wire::Reader &in)
{
    const bool ok = in.u8() != 0;
    t_lastError = static_cast<Error>(in.u32());
    return ok;
}

wire::Writer callOf(Op op)
{
    wire::Writer out;
    out.u8(static_cast<std::uint8_t>(op));
    return out;
}

// A call that answers with a handle; 0 when it failed.
std::uint64_t askHandle(std::uint64_t generation, const wire::Writer &call)
{
    std::string answer;
    std::optional<wire::Reader> in = ask(generation, call, answer);
    if (!in || !result(*in))
        return 0;
    return in->u64();
}

// Closes the helper's handle remote in the helper of generation, for a caller that has no use for
// the answer: this thread's last error stays as it was.
void closeRemote(std::uint64_t generation, std::uint64_t remote)
{
    const Error error = t_lastError;
    std::string answer;
    ask(generation, callOf(Op::closeHandle).u64(remote), answer);
    t_lastError = error;
}

// A handle of the front for a connection or request just opened as remote in the helper of
// generation, which the caller holds busy: the hold passes to the new handle, and the helper stays
// while it is open. When it cannot be enrolled, the helper's object is closed and the hold let go.
Handle enrolOpened(Kind kind, std::uint64_t generation, std::uint64_t remote)
{
    try {
        return enrol(Entry{kind, generation, remote});
    } catch (const std::bad_alloc &) {
        closeRemote(generation, remote);
        release(generation);
        return failHandle(Error::outOfMemory);
    }
}

// The helper's session behind session in the helper of generation, opened there on first use;
// 0 when the session has been closed meanwhile or the helper refused.
std::uint64_t sessionIn(std::uint64_t number, std::uint64_t generation)
{
    Front &f = front();
    {
        std::lock_guard lock(f.mutex);
        const auto it = f.handles.find(number);
        if (it == f.handles.end()) {
            t_lastError = Error::invalidHandle;
            return 0;
        }
        if (it->second.generation == generation && it->second.remote != 0)
            return it->second.remote;
    }
    const std::uint64_t opened = askHandle(generation, callOf(Op::openSession));
    if (opened == 0)
        return 0;
    std::uint64_t unused = 0;
    std::uint64_t remote = 0;
    {
        std::lock_guard lock(f.mutex);
        const auto it = f.handles.find(number);
        if (it == f.handles.end()) {
            t_lastError = Error::invalidHandle;
            unused = opened;
        } else if (it->second.generation == generation && it->second.remote != 0) {
            unused = opened; // another thread opened it first
            remote = it->second.remote;
        } else {
            it->second.generation = generation;
            it->second.remote = remote = opened;
        }
    }
    if (unused != 0)
        closeRemote(generation, unused);
    return remote;
}

// Sends a test setting to the running helper, if any (a helper started later gets it as it starts).
void tellRunningHelper(const wire::Writer &call)
{
    Front &f = front();
    std::optional<std::uint64_t> generation;
    {
        std::lock_guard lock(f.mutex);
        if (f.helper) {
            ++f.helper->busy;
            generation = f.helper->generation;
        }
    }
    if (!generation)
        return;
    std::string answer;
    ask(*generation, call, answer);
    release(*generation);
}

} // namespace

void setHelperPath(std::string path)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    f.path = std::move(path);
}

void startHelperInBackground()
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    if (f.helper || f.starter.joinable())
        return;
    try {
        f.starter = std::jthread([] {
            if (const std::optional<std::uint64_t> generation = hold())
                release(*generation);
        });
    } catch (const std::system_error &) {
        // No thread to spare: the first call starts the helper instead.
    }
}

bool helperRunning()
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    return f.helper.has_value();
}

pid_t helperProcessForTesting()
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    return f.helper ? f.helper->pid : 0;
}

void setHelperIdleTimeForTesting(std::chrono::milliseconds idleTime)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    f.idleTime = idleTime;
    f.changed.notify_all();
}

GlobalInit::GlobalInit() = default;

GlobalInit::~GlobalInit()
{
    Front &f = front();
    std::jthread starter, reaper;
    {
        std::lock_guard lock(f.mutex);
        starter = std::move(f.starter);
        reaper = std::move(f.reaper);
    }
    if (starter.joinable())
        starter.join();
    if (reaper.joinable()) {
        reaper.request_stop();
        reaper.join();
    }
    std::optional<Helper> running;
    {
        std::lock_guard lock(f.mutex);
        running = std::move(f.helper);
        f.helper.reset();
    }
    if (running)
        stop(std::move(*running));
}

Handle openSession()
{
    try {
        t_lastError = Error::none;
        return enrol(Entry{Kind::session, 0, 0});
    } catch (const std::bad_alloc &) {
        return failHandle(Error::outOfMemory);
    }
}

bool closeHandle(Handle handle)
{
    Front &f = front();
    Entry entry;
    {
        std::lock_guard lock(f.mutex);
        const auto it = f.handles.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == f.handles.end())
            return fail(Error::invalidHandle);
        entry = it->second;
        f.handles.erase(it);
        f.exchanges.erase(reinterpret_cast<std::uintptr_t>(handle));
        // A handle opened in a helper that has ended, or a session never used in the running one,
        // needs no helper to close. Otherwise the helper is held for the call.
        if (entry.remote == 0 || !f.helper || f.helper->generation != entry.generation) {
            t_lastError = Error::none;
            return true;
        }
        ++f.helper->busy;
    }
    std::string answer;
    std::optional<wire::Reader> in = ask(entry.generation, callOf(Op::closeHandle).u64(entry.remote), answer);
    const bool ok = in && result(*in);
    release(entry.generation);
    if (entry.kind != Kind::session)
        release(entry.generation); // the connection or request itself no longer keeps the helper
    return ok;
}

bool crackUrl(std::string_view url, UrlParts &parts)
{
    const std::optional<std::uint64_t> generation = hold();
    if (!generation)
        return false;
    std::string answer;
    std::optional<wire::Reader> in = ask(*generation, callOf(Op::crackUrl).text(url), answer);
    release(*generation);
    if (!in || !result(*in))
        return false;
    UrlParts cracked;
    cracked.scheme = in->text();
    cracked.host = in->text();
    cracked.user = in->text();
    cracked.password = in->text();
    cracked.port = static_cast<std::uint16_t>(in->u32());
    cracked.path = in->text();
    cracked.extra = in->text();
    if (!in->good())
        return fail(Error::internalError);
    parts = std::move(cracked);
    return true;
}

Handle connect(Handle session, std::string_view host, std::uint16_t port, std::uint32_t context)
{
    const auto number = reinterpret_cast<std::uintptr_t>(session);
    {
        Front &f = front();
        std::lock_guard lock(f.mutex);
        const auto it = f.handles.find(number);
        if (it == f.handles.end() || it->second.kind != Kind::session)
            return failHandle(Error::invalidHandle);
    }
    const std::optional<std::uint64_t> generation = hold();
    if (!generation)
        return nullptr;
    std::uint64_t remote = sessionIn(number, *generation);
    if (remote != 0)
        remote = askHandle(*generation, callOf(Op::connect).u64(remote).text(host).u32(port).u32(context));
    if (remote == 0) {
        release(*generation);
        return nullptr;
    }
    return enrolOpened(Kind::connection, *generation, remote);
}

Handle openRequest(Handle connection, std::string_view method, std::string_view object,
                   std::string_view version, std::uint32_t flags, std::uint32_t context)
{
    const std::optional<Entry> target = use(connection, Kind::connection);
    if (!target)
        return nullptr;
    const std::uint64_t remote = askHandle(target->generation, callOf(Op::openRequest)
                                                                   .u64(target->remote)
                                                                   .text(method)
                                                                   .text(object)
                                                                   .text(version)
                                                                   .u32(flags)
                                                                   .u32(context));
    if (remote == 0) {
        release(target->generation);
        return nullptr;
    }
    return enrolOpened(Kind::request, target->generation, remote);
}

bool sendRequest(Handle request, std::string_view headers, std::string_view optional)
{
    const std::optional<Entry> target = use(request, Kind::request);
    if (!target)
        return false;
    std::string answer;
    std::optional<wire::Reader> in =
        ask(target->generation, callOf(Op::sendRequest).u64(target->remote).text(headers).text(optional), answer);
    release(target->generation);
    if (!in || !result(*in)) {
        // Nothing of an earlier exchange on this request answers for this one.
        const Error error = t_lastError;
        Front &f = front();
        std::lock_guard lock(f.mutex);
        f.exchanges.erase(reinterpret_cast<std::uintptr_t>(request));
        return fail(error);
    }
    const Error error = t_lastError;
    std::array<HeadValue, std::size(wire::headLevels)> head;
    for (HeadValue &value : head) {
        value.ok = in->u8() != 0;
        value.error = static_cast<Error>(in->u32());
        value.length = in->u64();
        value.index = in->u32();
        value.text = in->text();
    }
    if (!in->good())
        return fail(Error::internalError);
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto number = reinterpret_cast<std::uintptr_t>(request);
    if (f.handles.count(number) != 0) {
        Exchange &exchange = f.exchanges[number];
        exchange.head = std::move(head);
        exchange.readAhead.clear();
    }
    t_lastError = error;
    return true;
}

namespace {

// The answer to queryInfo() from the head that came with the request's sendRequest(), when it
// holds one for this call (index 0, and a buffer large enough for a value found); otherwise the
// helper is asked.
std::optional<bool> headAnswer(Handle request, InfoLevel level, char *buffer, std::size_t &length,
                               std::uint32_t &index)
{
    const auto *const known = std::find(std::begin(wire::headLevels), std::end(wire::headLevels), level);
    if (known == std::end(wire::headLevels) || index != 0)
        return std::nullopt;
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto it = f.exchanges.find(reinterpret_cast<std::uintptr_t>(request));
    if (it == f.exchanges.end() || !it->second.head)
        return std::nullopt;
    const HeadValue &value = (*it->second.head)[static_cast<std::size_t>(known - std::begin(wire::headLevels))];
    if (!value.ok) {
        length = value.length;
        return fail(value.error);
    }
    if (buffer == nullptr || length <= value.text.size())
        return std::nullopt;
    std::memcpy(buffer, value.text.data(), value.text.size());
    buffer[value.text.size()] = '\0';
    length = value.length;
    index = value.index;
    t_lastError = value.error;
    return true;
}

// Body bytes read ahead for request, into buffer; none when there are none.
std::optional<std::size_t> takeReadAhead(Handle request, char *buffer, std::size_t size)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto it = f.exchanges.find(reinterpret_cast<std::uintptr_t>(request));
    if (it == f.exchanges.end() || it->second.readAhead.empty())
        return std::nullopt;
    std::string &ahead = it->second.readAhead;
    const std::size_t taken = std::min(size, ahead.size());
    if (taken > 0)
        std::memcpy(buffer, ahead.data(), taken);
    ahead.erase(0, taken);
    return taken;
}

std::size_t readAheadSize(Handle request)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto it = f.exchanges.find(reinterpret_cast<std::uintptr_t>(request));
    return it == f.exchanges.end() ? 0 : it->second.readAhead.size();
}

void keepReadAhead(Handle request, std::string_view bytes)
{
    Front &f = front();
    std::lock_guard lock(f.mutex);
    const auto number = reinterpret_cast<std::uintptr_t>(request);
    if (f.handles.count(number) != 0) // not closed meanwhile
        f.exchanges[number].readAhead.append(bytes);
}

} // namespace

bool queryInfo(Handle request, InfoLevel level, char *buffer, std::size_t &length, std::uint32_t &index)
{
    const std::optional<Entry> target = use(request, Kind::request);
    if (!target)
        return false;
    if (const std::optional<bool> known = headAnswer(request, level, buffer, length, index)) {
        release(target->generation);
        return *known;
    }
    std::string answer;
    std::optional<wire::Reader> in = ask(target->generation,
                                         callOf(Op::queryInfo)
                                             .u64(target->remote)
                                             .u32(static_cast<std::uint32_t>(level))
                                             .u8(buffer != nullptr ? 1 : 0)
                                             .u64(length)
                                             .u32(index),
                                         answer);
    release(target->generation);
    if (!in)
        return false;
    const bool ok = result(*in);
    const std::uint64_t needed = in->u64();
    const std::uint32_t next = in->u32();
    const std::string value = in->text();
    if (!in->good() || (ok && (buffer == nullptr || value.size() >= length)))
        return fail(Error::internalError);
    // The helper's own failures (a buffer too small among them) leave the sizes it gave.
    length = needed;
    if (!ok)
        return false;
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    index = next;
    return true;
}

bool queryDataAvailable(Handle request, std::size_t &available)
{
    available = 0;
    const std::optional<Entry> target = use(request, Kind::request);
    if (!target)
        return false;
    if (const std::size_t ahead = readAheadSize(request); ahead > 0) {
        release(target->generation);
        available = ahead;
        return true;
    }
    std::string answer;
    std::optional<wire::Reader> in = ask(target->generation, callOf(Op::queryDataAvailable).u64(target->remote), answer);
    release(target->generation);
    if (!in)
        return false;
    const bool ok = result(*in);
    available = in->u64();
    return ok;
}

bool readFile(Handle request, char *buffer, std::size_t size, std::size_t &read)
{
    read = 0;
    const std::optional<Entry> target = use(request, Kind::request);
    if (!target)
        return false;
    if (buffer == nullptr && size > 0) {
        release(target->generation);
        return fail(Error::invalidParameter);
    }
    if (const std::optional<std::size_t> taken = takeReadAhead(request, buffer, size)) {
        release(target->generation);
        read = *taken;
        return true;
    }
    // The helper answers with what it has at once, never waiting for more than the caller asked
    // for, so asking for more costs no time; what the caller did not ask for is kept for it.
    const std::size_t asked = size == 0 ? 0 : std::min(std::max(size, wire::readAhead), wire::maxChunk);
    std::string answer;
    std::optional<wire::Reader> in = ask(target->generation, callOf(Op::readFile).u64(target->remote).u64(asked), answer);
    release(target->generation);
    if (!in)
        return false;
    const bool ok = result(*in);
    const std::string bytes = in->text();
    if (!in->good() || bytes.size() > asked)
        return fail(Error::internalError);
    read = std::min(size, bytes.size());
    if (read > 0)
        std::memcpy(buffer, bytes.data(), read);
    if (bytes.size() > read)
        keepReadAhead(request, std::string_view(bytes).substr(read));
    return ok;
}

Error lastError()
{
    return t_lastError;
}

void setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds idle,
                           std::chrono::milliseconds exchange)
{
    {
        Front &f = front();
        std::lock_guard lock(f.mutex);
        f.testSettings.connect = connect;
        f.testSettings.idle = idle;
        f.testSettings.exchange = exchange;
    }
    tellRunningHelper(callOf(Op::setTimeouts)
                          .u64(static_cast<std::uint64_t>(connect.count()))
                          .u64(static_cast<std::uint64_t>(idle.count()))
                          .u64(static_cast<std::uint64_t>(exchange.count())));
}

void addCaCertificateForTesting(const std::string &pemFile)
{
    {
        Front &f = front();
        std::lock_guard lock(f.mutex);
        f.testSettings.caFile = pemFile;
    }
    tellRunningHelper(callOf(Op::addCaCertificate).text(pemFile));
}

} // namespace platform::net
