#pragma once

#include <QLabel>

class QEnterEvent;
class QMouseEvent;

namespace platform::ui {

/// A label used as a link: blue text and a hand cursor. It only reports the pointer entering and
/// leaving and a click (a left press and release inside it); what happens then is the owner's
/// business, including the underline while the pointer is over it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace platform::ui
