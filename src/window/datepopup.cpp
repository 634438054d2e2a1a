// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/datepopup.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "rates/ratesaddress.h"

namespace {

QAccessibleInterface *popupFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(DatePopup::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

DatePopup::DatePopup(QDate selected, QDate today, QWidget *parent)
    : QFrame(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    static const bool factoryInstalled = (QAccessible::installFactory(popupFactory), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("DatePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAccessibleName(QStringLiteral("Tarih seç"));

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    // Turkish month and day names whatever the user's locale, as every text of the window.
    m_calendar->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setDateRange(archiveFirstDay(), today);
    m_calendar->setSelectedDate(std::clamp(selected.isValid() ? selected : today, m_calendar->minimumDate(),
                                           m_calendar->maximumDate()));
    m_calendar->setAccessibleName(QStringLiteral("Bülten günü"));
    m_calendar->setAccessibleDescription(QStringLiteral("Kurları getirilecek gün"));
    m_days = m_calendar->findChild<QAbstractItemView *>();
    if (m_days) {
        m_days->setAccessibleName(QStringLiteral("Ayın günleri"));
        m_days->installEventFilter(this);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);

    // A click picks the day clicked; Enter (and a double click) the day selected.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePopup::pick);
}

void DatePopup::popUp(QPoint globalPos)
{
    adjustSize();
    QPoint pos = globalPos;
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(pos);
    m_calendar->setFocus(Qt::PopupFocusReason);
    show();
    raise();
    activateWindow();
}

bool DatePopup::eventFilter(QObject *watched, QEvent *event)
{
    // Qt announces the grid of days itself as focused after its focus-in; the selected day's
    // announcement must come after that, so it waits for the event loop.
    if (watched == m_days && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &DatePopup::announceSelectedDay);
    return QFrame::eventFilter(watched, event);
}

void DatePopup::announceSelectedDay()
{
    if (!m_days || !m_days->hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(m_days);
    const QModelIndex current = m_days->currentIndex();
    if (!grid || !grid->tableInterface() || !current.isValid())
        return;
    QAccessibleInterface *cell = grid->tableInterface()->cellAt(current.row(), current.column());
    if (!cell)
        return;
    QAccessibleEvent focus(m_days, QAccessible::Focus);
    focus.setChild(grid->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

void DatePopup::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Going elsewhere closes it, as a click outside closes a popup.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        close();
}

void DatePopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void DatePopup::closeEvent(QCloseEvent *event)
{
    QFrame::closeEvent(event);
    // Closed from the keyboard or by a pick, the window it was opened from is the user's again;
    // closed because the user went elsewhere, it stays where the user went.
    if (QWidget *owner = parentWidget(); owner && isActiveWindow() && owner->isVisible())
        owner->activateWindow();
}

void DatePopup::pick(QDate day)
{
    // A double click is a click and an activation: one pick.
    if (!day.isValid() || m_picked)
        return;
    m_picked = true;
    close();
    emit picked(day);
}
