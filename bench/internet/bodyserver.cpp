// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A loopback HTTP server for the fetch benchmark: GET /<n> answers n body bytes with a
// Content-Length, as fast as the socket takes them. Prints its port, then serves until killed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Builds one 1 MiB buffer on the first call and returns the same buffer on every later call, so
// each response body is sent from it with no per-request allocation or filling.
const std::vector<char> &block()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> b(1 << 20);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 7 + i / 251);
        return b;
    }();
    return bytes;
}

// Loops because send may take only part of the data; MSG_NOSIGNAL makes a peer that has gone away
// show up as a failed send instead of SIGPIPE; returns false on an error or a zero-byte send.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void serve(int fd)
{
    std::string request;
    char chunk[4096];
    // Reads until the blank line that ends the headers; a connection that closes or fails first is
    // closed with no answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            close(fd);
            return;
        }
        request.append(chunk, static_cast<std::size_t>(got));
    }
    // The size is the number just after the first '/', e.g. "GET /65536 HTTP/1.1" gives 65536;
    // text that is not a number parses as 0 and gives an empty body.
    const std::size_t slash = request.find('/');
    const unsigned long long size = std::strtoull(request.c_str() + slash + 1, nullptr, 10);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    if (sendAll(fd, head.data(), head.size())) {
        unsigned long long left = size;
        while (left > 0) {
            // Sends at most one block per step: a 2.5 MiB body goes out as 1 MiB, 1 MiB, then 0.5
            // MiB.
            const std::size_t step = static_cast<std::size_t>(std::min<unsigned long long>(left, block().size()));
            if (!sendAll(fd, block().data(), step))
                break;
            left -= step;
        }
    }
    // Half-closes, then drains until the client closes, so the socket is not closed with unread
    // input, which could reset the connection before the client has read the whole body.
    shutdown(fd, SHUT_WR);
    while (recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    close(fd);
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the system pick a free port; getsockname reads the chosen
    // one back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("bodyserver");
        return 1;
    }
    // Flushed at once so a parent reading this process's output gets the port before any request.
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    // Builds the block before serving, so the first request does not pay for it.
    block();
    // One detached thread per connection; a failed accept is skipped and the loop goes on.
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(serve, fd).detach();
    }
}
