// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "platform/ui/datasource.h"

class QToolButton;

namespace platform::ui {

/// A navigator bar over a DataSource: flat buttons first, prior, next, last and refresh, drawn as
/// icons in the palette's button text colour (faint when disabled), each with a Turkish tooltip
/// and accessible name (the same hint; see setHints). Moves are enabled by position (first and prior off at the first row, next
/// and last off at the last, all off when the table is empty or closed); refresh is enabled while
/// the table is open and asks it to reload, its refusal going to the error display.
/// The bar is one tab stop, a tool bar to screen readers: Tab into it gives the keyboard focus to
/// one of its enabled buttons (the last one the user moved to while that is enabled, otherwise
/// the first enabled one), Left and Right
/// move the focus to the previous and the next enabled button, Home and End to the first and the
/// last, Space or Enter presses the focused one. Only that button takes the focus, so the bar
/// stays one tab stop; screen readers hear each move as the focus change it is. A button that
/// turns disabled while it holds the focus hands it to the nearest enabled one first.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Refresh };
    static constexpr int ButtonCount = 5;

    explicit DBNavigator(QWidget *parent = nullptr);

    /// Works on `source`'s table (not owned; it must outlive the bar or be replaced first).
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }

    /// Names the buttons for what they move over (rows rather than records, say): each hint,
    /// in Button order, is its button's tooltip and accessible name.
    void setHints(const std::array<QString, ButtonCount> &hints);

    QToolButton *button(Button which) const { return m_buttons[which]; }
    /// Presses a button as a click does (nothing when it is disabled).
    void press(Button which);
    /// The button that takes the focus when the bar does (Space presses it then).
    Button focusedButton() const { return m_focused; }
    /// Makes `which` the button that takes the bar's focus, and moves the focus to it when the bar
    /// has it or `takeFocus` asks. A disabled button cannot take the focus: nothing happens then.
    void setFocusedButton(Button which, bool takeFocus = false);
    /// The user's choice of `which` (an arrow key, a screen reader's focus action): it takes the
    /// focus now, and again whenever the bar takes it while the button is enabled.
    void chooseButton(Button which);
    /// The bar's keys, as its focused button receives them: true when the key was the bar's.
    bool handleKey(QKeyEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButtons();
    void act(Button which);
    /// The nearest enabled button from `from` in `step`'s direction (from itself when enabled),
    /// wrapping round; `from` when none is enabled.
    Button enabledFrom(Button from, int step, const std::array<bool, ButtonCount> &enabled) const;

    std::array<QToolButton *, ButtonCount> m_buttons{};
    QPointer<DataSource> m_source;
    Button m_focused = First; // the one button that takes the focus
    Button m_chosen = First;  // the last one the user moved the focus to
};

} // namespace platform::ui
