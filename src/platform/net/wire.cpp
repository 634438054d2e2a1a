/*
 * Carries values and descriptors between the program and the helper over local stream sockets.
 * Writer appends numbers in the machine's own byte order and texts with a 64-bit length, and
 * Reader takes them back in the same order; once a value is missing, Reader fails every later
 * read. sendFrame and receiveFrame move a 32-bit length and its bytes, looping over short and
 * interrupted transfers. sendDescriptor and receiveDescriptor pass one descriptor beside a single
 * byte. UniqueFd owns the descriptors that socketPair and receiveDescriptor hand out.
 */
#include "platform/net/wire.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net::wire {

// u8, u32, u64 and text's length all pass through here. The bytes are copied as they lie in
// memory, so u32(1) on a little-endian machine appends 01 00 00 00.
template <class T>
Writer &Writer::raw(T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    m_bytes.append(bytes, sizeof bytes);
    return *this;
}

Writer &Writer::u8(std::uint8_t value)
{
    return raw(value);
}

Writer &Writer::u32(std::uint32_t value)
{
    return raw(value);
}

Writer &Writer::u64(std::uint64_t value)
{
    return raw(value);
}

Writer &Writer::text(std::string_view value)
{
    // No terminator is written: "ab" takes 8 length bytes and then 'a' and 'b', 10 bytes in all.
    raw(static_cast<std::uint64_t>(value.size()));
    m_bytes.append(value);
    return *this;
}

template <class T>
T Reader::raw()
{
    T value{};
    // A value is never partly taken. Emptying m_rest makes every later read fail and return zero
    // as well.
    if (m_rest.size() < sizeof value) {
        m_good = false;
        m_rest = {};
        return value;
    }
    std::memcpy(&value, m_rest.data(), sizeof value);
    m_rest.remove_prefix(sizeof value);
    return value;
}

std::uint8_t Reader::u8()
{
    return raw<std::uint8_t>();
}

std::uint32_t Reader::u32()
{
    return raw<std::uint32_t>();
}

std::uint64_t Reader::u64()
{
    return raw<std::uint64_t>();
}

std::string Reader::text()
{
    const std::uint64_t size = raw<std::uint64_t>();
    // After a failed length read, size is 0 and m_rest is empty, so this returns empty. A length
    // larger than the rest is refused before any allocation.
    if (size > m_rest.size()) {
        m_good = false;
        m_rest = {};
        return {};
    }
    std::string value(m_rest.substr(0, size));
    m_rest.remove_prefix(size);
    return value;
}

void UniqueFd::reset(int fd) noexcept
{
    const int old = m_fd;
    m_fd = fd;
    // Closed only when it held a descriptor; reset() with no argument just closes.
    if (old >= 0)
        ::close(old);
}

bool socketPair(UniqueFd &one, UniqueFd &other)
{
    int fds[2];
    // On failure, one and other are left as they were.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    one.reset(fds[0]);
    other.reset(fds[1]);
    return true;
}

namespace {

bool sendAll(int socket, const char *data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a vanished peer show as an error instead of SIGPIPE; send may move
        // fewer bytes than asked, hence the loop.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int socket, char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t received = ::recv(socket, data, size, 0);
        if (received < 0 && errno == EINTR)
            continue;
        // 0 means the peer closed, which counts as failure even in the middle of a frame.
        if (received <= 0)
            return false;
        data += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

} // namespace

bool sendFrame(int socket, std::string_view payload)
{
    if (payload.size() > maxFrame)
        return false;
    const auto length = static_cast<std::uint32_t>(payload.size());
    char head[sizeof length];
    std::memcpy(head, &length, sizeof length);
    return sendAll(socket, head, sizeof head) && sendAll(socket, payload.data(), payload.size());
}

bool receiveFrame(int socket, std::string &payload)
{
    std::uint32_t length = 0;
    char head[sizeof length];
    if (!receiveAll(socket, head, sizeof head))
        return false;
    std::memcpy(&length, head, sizeof length);
    // The length is checked before the resize, so a broken head cannot make a huge allocation.
    if (length > maxFrame)
        return false;
    payload.resize(length);
    return receiveAll(socket, payload.data(), length);
}

bool waitForFrame(int socket, int timeoutMs)
{
    pollfd watched{socket, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&watched, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // Readiness also comes when the peer has closed; receiveFrame then reports the end.
    return ready > 0;
}

bool sendDescriptor(int socket, int fd)
{
    // The descriptor travels as ancillary data, which needs at least one byte of ordinary data to
    // ride with.
    char byte = 0;
    iovec data{&byte, 1};
    // alignas lets the CMSG macros treat the buffer as a cmsghdr; CMSG_SPACE includes the padding.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent = 0;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

UniqueFd receiveDescriptor(int socket)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    do
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    // 0 is the end of the stream; anything but the one byte gives an empty UniqueFd.
    if (received != 1)
        return {};
    // Only an SCM_RIGHTS header carrying exactly one int is taken; other headers are skipped.
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int))) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            return UniqueFd(fd);
        }
    }
    return {};
}

} // namespace platform::net::wire
