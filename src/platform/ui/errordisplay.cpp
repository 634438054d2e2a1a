// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/errordisplay.h"

#include <exception>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/core/exception.h"

namespace platform::ui {

namespace {

ErrorSink &currentSink()
{
    static ErrorSink sink;
    return sink;
}

} // namespace

QString errorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showError(const QString &message)
{
    const QString caption = QGuiApplication::applicationDisplayName();
    const QString text = errorDisplayText(message);
    if (const ErrorSink &sink = currentSink()) {
        sink(caption, text);
        return;
    }
    QWidget *window = QApplication::activeWindow();
    // Where the keys went before the box: the user goes on from there once it closes. Left to the
    // window system, the focus may come back nowhere (no window active again) or elsewhere.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (!focus && window)
        focus = window->focusWidget();
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, window);
    box.exec();
    if (!focus || !focus->isVisible() || !focus->isEnabled() || QApplication::activeModalWidget() != nullptr)
        return;
    focus->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
}

void showCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const platform::Exception &e) {
            showError(QString::fromStdString(e.message()));
        } catch (...) {
            // Anything else (a library's exception, out of memory) carries no text for the user,
            // at best an English one: a Turkish general message stands for it.
            showError(QStringLiteral("Beklenmeyen bir hata oluştu!"));
        }
    } catch (...) {
        // Showing failed too (out of memory, say): there is nothing left to tell the user with.
    }
}

ErrorSinkScope::ErrorSinkScope(ErrorSink sink) : m_previous(std::exchange(currentSink(), std::move(sink))) {}

ErrorSinkScope::~ErrorSinkScope()
{
    currentSink() = std::move(m_previous);
}

} // namespace platform::ui
