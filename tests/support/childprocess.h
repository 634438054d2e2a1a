// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

/// A program the test runs beside itself, its standard input and output piped to the test: the
/// other process of a test (another window holding the store's lock, a fetch to be killed in the
/// middle). Started with a plain fork() and exec, which ThreadSanitizer follows; a spawn that
/// shares the parent's memory until the exec (vfork, as QProcess and posix_spawn do) leaves it
/// believing that the parent has forked, and it then stops the parent at its next thread.
/// Destroying it kills the program if it still runs, and waits for it.
class ChildProcess
{
public:
    /// Runs argv[0] with argv (not through a shell); started() says whether it could.
    explicit ChildProcess(const std::vector<std::string> &argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }

    /// The next line the program writes (without its line break), waiting for it at most
    /// `timeout`; nothing when none comes in time or the output has ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    /// Everything the program writes from here until its output ends.
    std::string readAll();
    /// Ends the program's standard input.
    void closeInput();
    /// Sends `signal` to the program.
    void kill(int signal);
    /// Waits for the program to end: its exit status, or minus the signal that ended it.
    int wait();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    std::optional<int> m_status;
};

} // namespace testsupport
