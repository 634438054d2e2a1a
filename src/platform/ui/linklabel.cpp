// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/linklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScopedValueRollback>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "platform/ui/contrast.h"

namespace platform::ui {

namespace {

// A link with one action, press, that opens it. Named by its accessible name, else its text.
class LinkAccessible : public QAccessibleWidget
{
public:
    // Registers the label with the Link role, so screen readers announce it as a link.
    explicit LinkAccessible(LinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // Without an accessible name set on the widget, the name falls back to the text the label
        // shows.
        if (t == QAccessible::Name && text.isEmpty())
            text = link()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    // Press is listed ahead of the inherited actions, so it is the link's first action.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            // A disabled link accepts the press action but does nothing; the press is never passed
            // on to the base class.
            if (link()->isEnabled())
                link()->activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *linkFactory(const QString &className, QObject *object)
{
    // Any other class name, or a non-widget object, gets nullptr here, which leaves it to the
    // other factories and Qt's defaults.
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()) && object && object->isWidgetType())
        return new LinkAccessible(static_cast<LinkLabel *>(object));
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // The function-local static runs its initialiser once, so the factory is installed a single
    // time however many labels are made.
    static const bool factoryInstalled = (QAccessible::installFactory(linkFactory), true);
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Whatever the background role it inherits, the text is drawn in WindowText, which holds the ink.
    setForegroundRole(QPalette::WindowText);
    updateInk();
}

void LinkLabel::activate()
{
    emit clicked();
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the click; accepting the event keeps the press from reaching the
    // parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the release position is checked: a left press, a drag out and a release back inside
    // still clicks, while a release outside does not.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        activate();
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // KeypadModifier is masked out so keypad Enter still opens the link; Ctrl+Space and the
        // like go to QLabel instead.
        if (event->modifiers() & ~Qt::KeypadModifier) // leave Ctrl+Space and the like to others
            break;
        event->accept();
        // Held keys are still accepted but open the link only once, on the first press.
        if (!event->isAutoRepeat())
            activate();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The style is given the colour behind the label, so it can draw a frame that shows against
    // it.
    option.backgroundColor = backgroundBehind(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void LinkLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new parent can put a different background behind the label, so the ink is worked out
    // again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        updateInk();
}

// The text is drawn in WindowText: make that the palette's link colour, readable on what lies
// behind the label. Setting the palette raises another PaletteChange, which must not recurse.
void LinkLabel::updateInk()
{
    if (m_updatingInk)
        return;
    const QScopedValueRollback<bool> updating(m_updatingInk, true);
    QPalette pal = palette();
    const QColor ink = readableInk(pal.color(QPalette::Active, QPalette::Link), backgroundBehind(this));
    // Nothing is done when WindowText is already the ink and set on this palette; an ink that only
    // matches an inherited brush is still set.
    if (pal.color(QPalette::WindowText) == ink && pal.isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    pal.setColor(QPalette::WindowText, ink);
    setPalette(pal);
}

} // namespace platform::ui
