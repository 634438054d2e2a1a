#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/net.h"

// How the program and the internet helper talk: over local stream sockets, in frames of a 32-bit
// length and that many bytes. Both ends are the same build on the same machine, so numbers go in
// the machine's own byte order.
//
// The helper's control socket: the helper first sends a frame naming its build, then receives one
// frame of settings, then one socket per thread of the program that makes calls (as ancillary
// data, one byte each). Over each such socket the thread sends a call and waits for its answer:
// calls on one socket never overlap, and calls on different sockets run at once, each on a thread
// of its own in the helper, as they would in one process. The helper ends when the control socket
// is closed.
namespace platform::net::wire {

/// The calls of net.h that go to the helper.
enum class Op : std::uint8_t {
    openSession = 1,
    closeHandle,
    crackUrl,
    connect,
    openRequest,
    sendRequest,
    queryInfo,
    queryDataAvailable,
    readFile,
    setTimeouts,
    addCaCertificate,
};

/// The response head's values that sendRequest()'s answer carries (see serve.cpp), in this order.
inline constexpr InfoLevel headLevels[] = {InfoLevel::statusCode, InfoLevel::rawHeadersCrlf, InfoLevel::setCookie};

/// How many body bytes the program asks for at least when it reads, keeping what its caller did
/// not ask for yet: a body then crosses in few round trips.
inline constexpr std::size_t readAhead = std::size_t{64} << 10;

/// Where the helper finds its control socket.
inline constexpr int controlFd = 3;

/// The most bytes one read or one header value moves at once; the caller asks again for more.
inline constexpr std::size_t maxChunk = std::size_t{1} << 20;

/// Frames longer than this are refused as broken.
inline constexpr std::uint32_t maxFrame = std::uint32_t{64} << 20;

/// Puts a frame's values together.
class Writer
{
public:
    Writer &u8(std::uint8_t value);
    Writer &u32(std::uint32_t value);
    Writer &u64(std::uint64_t value);
    /// Its length, then its bytes.
    Writer &text(std::string_view value);
    const std::string &bytes() const { return m_bytes; }

private:
    template <class T>
    Writer &raw(T value);

    std::string m_bytes;
};

/// Takes a frame's values apart in the order they were written. A value past the frame's end
/// reads as zero or empty and leaves the reader failed.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}
    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    std::string text();
    /// Whether every value so far was there.
    bool good() const { return m_good; }

private:
    template <class T>
    T raw();

    std::string_view m_rest;
    bool m_good = true;
};

/// Owns a file descriptor and closes it when destroyed or given another.
class UniqueFd
{
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

/// A connected pair of local stream sockets, both closed on exec; false when none can be made.
bool socketPair(UniqueFd &one, UniqueFd &other);

/// Sends payload as one frame; false when the other end is gone.
bool sendFrame(int socket, std::string_view payload);

/// Receives one frame into payload; false at the end of the stream, on an error, or for a frame
/// over maxFrame.
bool receiveFrame(int socket, std::string &payload);

/// Waits up to timeoutMs for a frame to begin arriving; false when none does.
bool waitForFrame(int socket, int timeoutMs);

/// Passes fd over socket (the receiver gets a descriptor of its own for the same socket).
bool sendDescriptor(int socket, int fd);

/// Receives a descriptor sent with sendDescriptor(); an empty one at the end of the stream or on
/// an error.
UniqueFd receiveDescriptor(int socket);

} // namespace platform::net::wire
