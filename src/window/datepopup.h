// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDate>
#include <QFrame>

class QAbstractItemView;
class QCalendarWidget;

/// The calendar that "Tarih seç…" opens under the URL box: a small frameless window that acts as a
/// popup (it closes when the user goes elsewhere or presses Esc, and gives the window back its
/// activity) holding a month calendar in Turkish, weeks starting on Monday, that offers only the
/// days the archive can have: from its first year up to today. A click on a day, or Enter on the
/// selected one, picks it and closes the popup. It is a dialog window, not a Qt popup: screen
/// readers reach only the windows an application lists, and Qt lists no popup among them; this one
/// is a dialog named "Tarih seç" whose grid of days ("Ayın günleri") they can walk, and the day
/// selected is what they hear as the focus when it opens.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void pick(QDate day);
    void announceSelectedDay();

    QCalendarWidget *m_calendar = nullptr;
    QAbstractItemView *m_days = nullptr; // the calendar's grid of days
    bool m_picked = false;
    bool m_wasActive = false;
};
