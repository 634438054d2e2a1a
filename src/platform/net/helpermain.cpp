// selvoran-net, Selvoran's internet helper: libcurl, its TLS library and the desktop's proxy
// settings live in this process, which Selvoran starts when it needs them and stops when it has
// not needed them for a while, so that the window's own process never loads them.
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/net/serve.h"
#include "platform/net/wire.h"

int main(int argc, char **)
{
    struct stat control = {};
    if (argc != 1 || fstat(platform::net::wire::controlFd, &control) != 0 || !S_ISSOCK(control.st_mode)) {
        std::fputs("selvoran-net: Selvoran's internet helper; Selvoran starts it itself\n", stderr);
        return 2;
    }
    // Programs the helper's libraries start (the desktop's proxy settings have helpers of their
    // own) must not hold the control socket open after the helper has gone.
    fcntl(platform::net::wire::controlFd, F_SETFD, FD_CLOEXEC);
    // A program that goes while an answer is on its way must not end the helper with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return platform::net::serveProgram(platform::net::wire::controlFd);
}
