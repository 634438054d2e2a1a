/*
 * A one-shot date picker. The constructor builds a Turkish, Monday-first month calendar that is
 * limited to the archive's first year through today. popUp sizes the popup and places it inside
 * the available area of the screen under the given point. pick turns the first click or activation
 * into one picked signal, after closing the popup. Because of WA_DeleteOnClose, the popup is
 * deleted after it closes.
 */
#include "main/datepopup.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

#include "main/ratesaddress.h"

DatePopup::DatePopup(QDate selected, QDate today, QWidget *parent) : QFrame(parent, Qt::Popup)
{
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
    m_calendar->setDateRange(QDate(kArchiveFirstYear, 1, 1), today);
    // An invalid `selected` falls back to `today`. The clamp then brings any day into range: a day
    // before 1 January of kArchiveFirstYear becomes that day, and a day after `today` becomes
    // `today`.
    m_calendar->setSelectedDate(std::clamp(selected.isValid() ? selected : today, m_calendar->minimumDate(),
                                           m_calendar->maximumDate()));
    m_calendar->setAccessibleName(QStringLiteral("Bülten günü"));
    m_calendar->setAccessibleDescription(QStringLiteral("Kurları getirilecek gün"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);

    // A click picks the day clicked; Enter (and a double click) the day selected.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePopup::pick);
}

void DatePopup::popUp(QPoint globalPos)
{
    // Sizing comes first, so that the width() and height() used in the clamps below are the
    // popup's real size before it is shown.
    adjustSize();
    QPoint pos = globalPos;
    // screenAt gives null for a point on no screen; the position is then used as given.
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // The max keeps the upper bound at or above the left edge, so a popup wider than the area
        // starts at its left edge. Example: an area of 0..1919, a width of 300 and x = 1800 give
        // 1920 - 300 = 1620, so x becomes 1620.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(pos);
    show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePopup::pick(QDate day)
{
    // A double click is a click and an activation: one pick.
    if (!day.isValid() || m_picked)
        return;
    // The flag is set before closing and emitting, so any later click or activation returns early.
    m_picked = true;
    // WA_DeleteOnClose defers the deletion, so the object is still alive to emit the signal below.
    close();
    emit picked(day);
}
