#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "platform/ui/datasource.h"

class QToolButton;

namespace platform::ui {

/// A navigator bar over a DataSource: flat buttons first, prior, next, last and refresh, drawn as
/// icons in the palette's button text colour (faint when disabled), each with a Turkish tooltip
/// and accessible name. Moves are enabled by position (first and prior off at the first row, next
/// and last off at the last, all off when the table is empty or closed); refresh is enabled while
/// the table is open and asks it to reload, its refusal going to the error display.
/// The bar is one tab stop, a tool bar to screen readers: Left and Right move a focus frame from
/// button to button, Space or Enter presses the framed one. The framed button is the bar's focused
/// child: it reports itself focused and each move of the frame is announced as a focus change.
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

    QToolButton *button(Button which) const { return m_buttons[which]; }
    /// Presses a button as a click does (nothing when it is disabled).
    void press(Button which);
    /// The button that Space presses while the bar has the focus.
    Button focusedButton() const { return m_focused; }
    /// Puts the focus frame on `which` (and the focus in the bar, when `takeFocus`).
    void setFocusedButton(Button which, bool takeFocus = false);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateButtons();
    void announceFocusedButton();
    void act(Button which);

    std::array<QToolButton *, ButtonCount> m_buttons{};
    QPointer<DataSource> m_source;
    Button m_focused = First;
};

} // namespace platform::ui
