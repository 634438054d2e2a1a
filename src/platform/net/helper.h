#pragma once

#include <chrono>
#include <string>

#include <sys/types.h>

// In the program, the calls of net.h go to the internet helper (selvoran-net): a process of its
// own in which libcurl, its TLS library and the desktop's proxy settings live, so that the
// window's process never loads them. Each thread of the program that makes calls gets a socket of
// its own to the helper, served there by a thread of its own: calls block, run at once on
// different threads, and closeHandle() on one thread ends a call blocked on another, as in one
// process.
//
// The helper is started by startHelperInBackground() or, at the latest, by the first call that
// needs it, which waits for it. Sessions are the front's own: opening one needs no helper, and the
// helper's session behind it is opened on first use. Once no connection or request is open and no
// call is under way, the helper is stopped after the idle time; the next call starts another, and
// the sessions carry on in it. When the helper cannot be started, or ends in the middle of a call,
// the call fails with Error::internalError, the handles opened in it are of no more use, and the
// reason is written to the standard error (once per kind of failure). GlobalInit's destructor
// stops the helper.
namespace platform::net {

/// Where the helper lies; set before any other call of this layer.
void setHelperPath(std::string path);

/// Starts the helper on a thread of its own, if it is not running; returns at once. The helper
/// then sets up the TLS library and reads the trust store, the work the first exchange would
/// otherwise do.
void startHelperInBackground();

/// Whether a helper is running now.
bool helperRunning();

/// Test-only: the running helper's process, or 0.
pid_t helperProcessForTesting();

/// Test-only: how long the helper is kept once it is idle (20 s unless set).
void setHelperIdleTimeForTesting(std::chrono::milliseconds idleTime);

} // namespace platform::net
