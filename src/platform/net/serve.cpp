#include "platform/net/serve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/net/desktopproxy.h"
#include "platform/net/net.h"
#include "platform/net/truststore.h"
#include "platform/net/wire.h"

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

namespace platform::net {

namespace {

using wire::Op;

std::uint64_t number(Handle handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

Handle handleOf(std::uint64_t value)
{
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(value));
}

// Every answer begins with the call's result and this thread's last error.
wire::Writer answer(bool ok)
{
    wire::Writer out;
    out.u8(ok ? 1 : 0).u32(static_cast<std::uint32_t>(lastError()));
    return out;
}

wire::Writer answerHandle(Handle handle)
{
    wire::Writer out = answer(handle != nullptr);
    out.u64(number(handle));
    return out;
}

// The values of the response head a caller reads at once after sending (wire::headLevels), each
// as queryInfo() gives it for index 0 with a buffer large enough: they go with sendRequest()'s
// answer, which saves the program a round trip for each.
void answerHead(Handle request, wire::Writer &out)
{
    for (const InfoLevel level : wire::headLevels) {
        std::vector<char> buffer(8192);
        std::size_t length = buffer.size();
        std::uint32_t index = 0;
        bool ok = queryInfo(request, level, buffer.data(), length, index);
        if (!ok && lastError() == Error::insufficientBuffer && length <= wire::maxChunk) {
            buffer.resize(length);
            index = 0;
            ok = queryInfo(request, level, buffer.data(), length, index);
        }
        out.u8(ok ? 1 : 0).u32(static_cast<std::uint32_t>(lastError())).u64(length).u32(index);
        out.text(ok ? std::string_view(buffer.data(), length) : std::string_view());
    }
}

// Makes the call a frame asks for; false when the frame is not a call.
bool call(wire::Reader &in, wire::Writer &out)
{
    switch (static_cast<Op>(in.u8())) {
    case Op::openSession:
        out = answerHandle(openSession());
        break;
    case Op::closeHandle: {
        const Handle handle = handleOf(in.u64());
        out = answer(in.good() && closeHandle(handle));
        break;
    }
    case Op::crackUrl: {
        const std::string url = in.text();
        UrlParts parts;
        const bool ok = in.good() && crackUrl(url, parts);
        out = answer(ok);
        out.text(parts.scheme).text(parts.host).text(parts.user).text(parts.password).u32(parts.port);
        out.text(parts.path).text(parts.extra);
        break;
    }
    case Op::connect: {
        const Handle session = handleOf(in.u64());
        const std::string host = in.text();
        const auto port = static_cast<std::uint16_t>(in.u32());
        const std::uint32_t context = in.u32();
        out = answerHandle(in.good() ? connect(session, host, port, context) : nullptr);
        break;
    }
    case Op::openRequest: {
        const Handle connection = handleOf(in.u64());
        const std::string method = in.text();
        const std::string object = in.text();
        const std::string version = in.text();
        const std::uint32_t flags = in.u32();
        const std::uint32_t context = in.u32();
        out = answerHandle(in.good() ? openRequest(connection, method, object, version, flags, context) : nullptr);
        break;
    }
    case Op::sendRequest: {
        const Handle request = handleOf(in.u64());
        const std::string headers = in.text();
        const std::string optional = in.text();
        const bool ok = in.good() && sendRequest(request, headers, optional);
        out = answer(ok);
        if (ok)
            answerHead(request, out);
        break;
    }
    case Op::queryInfo: {
        const Handle request = handleOf(in.u64());
        const auto level = static_cast<InfoLevel>(in.u32());
        const bool withBuffer = in.u8() != 0;
        std::size_t length = std::min<std::uint64_t>(in.u64(), wire::maxChunk);
        std::uint32_t index = in.u32();
        if (!in.good())
            return false;
        std::vector<char> buffer(withBuffer ? length : 0);
        const bool ok = queryInfo(request, level, withBuffer ? buffer.data() : nullptr, length, index);
        out = answer(ok);
        out.u64(length).u32(index).text(ok ? std::string_view(buffer.data(), length) : std::string_view());
        break;
    }
    case Op::queryDataAvailable: {
        const Handle request = handleOf(in.u64());
        std::size_t available = 0;
        out = answer(in.good() && queryDataAvailable(request, available));
        out.u64(available);
        break;
    }
    case Op::readFile: {
        const Handle request = handleOf(in.u64());
        const std::size_t size = std::min<std::uint64_t>(in.u64(), wire::maxChunk);
        if (!in.good())
            return false;
        std::string buffer(size, '\0');
        std::size_t read = 0;
        out = answer(readFile(request, buffer.data(), size, read));
        out.text(std::string_view(buffer.data(), read));
        break;
    }
    case Op::setTimeouts: {
        const std::chrono::milliseconds connect(in.u64());
        const std::chrono::milliseconds idle(in.u64());
        const std::chrono::milliseconds exchange(in.u64());
        setTimeoutsForTesting(connect, idle, exchange);
        out = answer(in.good());
        break;
    }
    case Op::addCaCertificate:
        addCaCertificateForTesting(in.text());
        out = answer(in.good());
        break;
    default:
        return false;
    }
    return in.good();
}

// Serves one thread of the program: its calls, one after the other, until it closes its socket.
void serveThread(wire::UniqueFd socket) noexcept
{
    try {
        std::string frame;
        while (wire::receiveFrame(socket.get(), frame)) {
            wire::Reader in(frame);
            wire::Writer out;
            if (!call(in, out) || !wire::sendFrame(socket.get(), out.bytes()))
                return;
        }
    } catch (const std::bad_alloc &) {
        // Out of memory: the program sees its socket close and fails the call.
    }
}

} // namespace

int serveProgram(int control)
{
    const GlobalInit internetLayer;
    std::string frame;
    if (!wire::sendFrame(control, SELVORAN_VERSION) || !wire::receiveFrame(control, frame))
        return 1;
    wire::Reader settings(frame);
    const std::chrono::milliseconds connect(settings.u64());
    const std::chrono::milliseconds idle(settings.u64());
    const std::chrono::milliseconds exchange(settings.u64());
    const std::string caFile = settings.text();
    if (!settings.good())
        return 1;
    setTimeoutsForTesting(connect, idle, exchange);
    if (!caFile.empty())
        addCaCertificateForTesting(caFile);
    // While the program waits for its first call: the TLS library's set-up and the trust store,
    // and beside them the desktop's proxy settings (in a GNOME session libproxy starts a settings
    // helper of its own, which takes longer than the rest).
    for (void (*prepare)() : {prepareTls, prepareDesktopProxy}) {
        try {
            std::thread(prepare).detach();
        } catch (const std::system_error &) {
            // The first exchange does it instead.
        }
    }
    while (wire::UniqueFd socket = wire::receiveDescriptor(control)) {
        try {
            std::thread(serveThread, std::move(socket)).detach();
        } catch (const std::system_error &) {
            // No thread to spare: the socket closes, and that call of the program fails.
        }
    }
    // The program is done with the helper (or gone). Calls still under way on other threads are
    // of no use to anyone: ending the process ends them, and closes their connections.
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace platform::net
