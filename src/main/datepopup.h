#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;

/// The calendar that "Tarih seç…" opens under the URL box: a popup (it closes when the user clicks
/// elsewhere or presses Esc) holding a month calendar in Turkish, weeks starting on Monday, that
/// offers only the days the archive can have: from its first year up to today. A click on a day,
/// or Enter on the selected one, picks it and closes the popup.
class DatePopup : public QFrame
{
    Q_OBJECT
public:
    /// A popup showing `selected` (brought within the offered days) and offering the days up to
    /// `today`. It deletes itself when it closes.
    DatePopup(QDate selected, QDate today, QWidget *parent);

    QCalendarWidget *calendar() const { return m_calendar; }

    /// Shows the popup with its top left corner at `globalPos`, moved in where it would leave the
    /// screen, and gives the calendar the keyboard.
    void popUp(QPoint globalPos);

signals:
    /// The user picked `day`; the popup is closing.
    void picked(QDate day);

private:
    void pick(QDate day);

    QCalendarWidget *m_calendar = nullptr;
    bool m_picked = false;
};
