// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

class QEnterEvent;
class QKeyEvent;
class QMouseEvent;

namespace platform::ui {

/// A label used as a link: text in the palette's link colour (made readable against what lies
/// behind it, and following changes of the palette), a hand cursor, a place in the tab order with
/// a focus frame, and Enter or Space opening it as a click does. Screen readers meet it as a link
/// with a press action. It only reports the pointer entering and leaving and a click (a left
/// press and release inside it, a key, or the press action); what happens then is the owner's
/// business, including the underline while the pointer is over it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    /// Opens the link as a click does: emits clicked.
    void activate();

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateInk();

    bool m_pressed = false;
    bool m_updatingInk = false;
};

} // namespace platform::ui
