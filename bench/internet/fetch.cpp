// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Fetches one URL for the benchmark and prints the body size.
//   bench_fetch URL            the program's way: TRequest, Prepare, Execute, GetContentText
//   bench_fetch --discard URL  the internet layer alone, reading 8192-byte chunks and dropping
//                              them: the cost of the transfer without keeping the body
//   bench_fetch --fill SIZE    no network: writes SIZE bytes into fresh memory once, the least
//                              that keeping a body of that size in memory costs on this machine
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "internet/internet.h"

namespace net = platform::net;

namespace {

int fetchWithRequest(const char *url)
{
    if (!OpenInternetSession())
        return 1;
    int result = 0;
    std::size_t size = 0;
    {
        TRequest request;
        request.Prepare("GET", url);
        result = request.Execute(InternetSession);
        const std::string body = request.Response.GetContentText();
        size = body.size();
    }
    CloseInternetSession();
    std::printf("%zu\n", size);
    return result == 0 ? 0 : 1;
}

int fetchDiscarding(const char *url)
{
    net::UrlParts parts;
    if (!net::crackUrl(url, parts))
        return 1;
    net::Handle session = net::openSession();
    net::Handle connection = net::connect(session, parts.host, parts.port, 0);
    net::Handle request = net::openRequest(connection, "GET", parts.path + parts.extra, "HTTP/1.1", 0, 0);
    bool ok = net::sendRequest(request, "", "");
    std::size_t size = 0;
    char buffer[8192];
    for (std::size_t count = 1; ok && count > 0; size += count)
        ok = net::queryDataAvailable(request, count) && net::readFile(request, buffer, sizeof buffer, count);
    net::closeHandle(request);
    net::closeHandle(connection);
    net::closeHandle(session);
    std::printf("%zu\n", size);
    return ok ? 0 : 1;
}

int fill(const char *sizeText)
{
    const std::size_t size = std::strtoull(sizeText, nullptr, 10);
    std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 1, size);
    // Read one byte back so the writes cannot be left out.
    std::printf("%zu %d\n", size, block[size / 2]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    net::GlobalInit curl;
    if (argc == 2)
        return fetchWithRequest(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--discard") == 0)
        return fetchDiscarding(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--fill") == 0)
        return fill(argv[2]);
    std::fprintf(stderr, "usage: %s [--discard] URL | --fill SIZE\n", argv[0]);
    return 2;
}
