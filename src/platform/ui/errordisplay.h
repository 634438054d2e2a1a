// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <utility>

#include <QString>

namespace platform::ui {

/// The text the error display shows for a raised message: a '.' is appended when the message's
/// last character sorts after '.', so messages that already end in '!' or '.' stay as they are.
QString errorDisplayText(const QString &message);

/// Shows a raised error to the user: a modal message box with the error icon, one OK button, the
/// application's display name as caption and errorDisplayText(message) as text; once it closes,
/// the focus goes back to the widget that had it before (when that is still shown). While an
/// ErrorSinkScope is alive, the sink receives caption and text instead and no box is opened.
void showError(const QString &message);

/// Shows the exception being handled (call only inside a catch block): a platform::Exception by
/// its message, anything else (std::exception included) by a Turkish general message. Never throws.
void showCurrentException() noexcept;

/// Runs a handler that Qt calls; whatever it raises is shown by the error display and ends there,
/// so no exception ever crosses Qt's event loop and the window stays usable.
template <class Handler>
void guarded(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showCurrentException();
    }
}

/// Receives what the error display would show: the caption and the text.
using ErrorSink = std::function<void(const QString &caption, const QString &text)>;

/// Routes the error display to a sink for its lifetime (tests use it to record messages instead of
/// blocking on a modal box); the previous route comes back when it ends. Not thread-safe: use it on
/// the GUI thread only.
class ErrorSinkScope
{
public:
    explicit ErrorSinkScope(ErrorSink sink);
    ~ErrorSinkScope();
    ErrorSinkScope(const ErrorSinkScope &) = delete;
    ErrorSinkScope &operator=(const ErrorSinkScope &) = delete;

private:
    ErrorSink m_previous;
};

} // namespace platform::ui
