// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/centring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

class Centring : public QObject
{
public:
    // The window is the parent, so it owns and deletes the watcher; the filter sees only the
    // window's events.
    explicit Centring(QWidget &window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window)
            return false;
        // Only the first Show centres the window; later shows leave it where it is.
        if (event->type() == QEvent::Show && !m_shownOnce) {
            m_shownOnce = true;
            centre();
        } else if (m_framePending && (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)) {
            const QWindow *handle = m_window.windowHandle();
            if (handle && !handle->frameMargins().isNull()) {
                m_framePending = false;
                // Depending on the platform the request placed the frame or the client area there.
                if (handle->framePosition() == m_requested || handle->position() == m_requested)
                    centre();
            }
        }
        return false;
    }

private:
    void centre()
    {
        QWindow *handle = m_window.windowHandle();
        const QScreen *screen = m_window.screen();
        if (!handle || !screen)
            return;
        const QMargins frame = handle->frameMargins();
        const QSize outer = m_window.size().grownBy(frame);
        const QRect area = screen->availableGeometry();
        // For example, an available area 1920 wide and an outer width of 800 give an x offset of
        // 560 from the area's left edge.
        m_requested = area.topLeft() + QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
        // A null frame means the window is not framed yet, so a second centring is still owed.
        m_framePending = frame.isNull();
        handle->setFramePosition(m_requested);
    }

    QWidget &m_window;
    bool m_shownOnce = false;
    bool m_framePending = false;
    QPoint m_requested;
};

} // namespace

void centreWhenFirstShown(QWidget &window)
{
    new Centring(window); // owned by the window
}

} // namespace platform::ui
