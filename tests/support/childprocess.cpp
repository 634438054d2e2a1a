// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/childprocess.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string> &argv)
{
    int input[2];
    int output[2];
    // With an empty argv or no pipe, m_pid stays -1 and started() is false; O_CLOEXEC keeps these
    // ends out of the executed program.
    if (argv.empty() || pipe2(input, O_CLOEXEC) != 0)
        return;
    // The first pipe is closed again, so a half-made start leaks no descriptor.
    if (pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    // Made before the fork: the child may call nothing but what is safe after a fork in a process
    // with threads, up to the exec.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    // In the child, dup2 makes the pipe ends its standard input and output; the copies have no
    // close-on-exec flag, while the original ends close at the exec.
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the parent's atexit handlers and destructors
        // in the copied process.
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    // The fork failed: both parent ends are closed, so every descriptor is -1 and started() is
    // false.
    if (m_pid < 0) {
        closeInput();
        ::close(m_output);
        m_output = -1;
    }
}

ChildProcess::~ChildProcess()
{
    // Only a child not yet reaped is killed, since a reaped pid may already belong to another
    // process.
    if (started() && !m_status)
        kill(SIGKILL);
    if (started())
        wait();
    closeInput();
    if (m_output >= 0)
        ::close(m_output);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already buffered are served before anything more is read.
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (m_output < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd ready{m_output, POLLIN, 0};
        // A timeout or interrupted poll loops back, and the time left is worked out again.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        // At the end of output a partial line stays in m_buffer, where readAll() still finds it.
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string ChildProcess::readAll()
{
    if (m_output >= 0) {
        char chunk[4096];
        // Reads until end of output or an error other than EINTR, so it blocks until the program
        // closes its standard output.
        for (ssize_t got; (got = ::read(m_output, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR);) {
            if (got > 0)
                m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    return std::exchange(m_buffer, std::string());
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

void ChildProcess::kill(int signal)
{
    if (started() && !m_status)
        ::kill(m_pid, signal);
}

int ChildProcess::wait()
{
    if (!started())
        return -1;
    if (!m_status) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An exit code stays as it is; a signal becomes negative, so SIGKILL gives -9. Cached, so
        // later calls do not wait again.
        m_status = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    return *m_status;
}

} // namespace testsupport
