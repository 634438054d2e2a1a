#include "platform/ui/dbnavigator.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>

#include "platform/ui/contrast.h"
#include "platform/ui/datasource.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/glyphs.h"

namespace platform::ui {

namespace {

// Tooltip and accessible name of each button, in Button order.
constexpr std::array<const char16_t *, DBNavigator::ButtonCount> buttonNames = {
    u"İlk kayıt", u"Önceki kayıt", u"Sonraki kayıt", u"Son kayıt", u"Verileri yenile"};

constexpr std::array<const char *, DBNavigator::ButtonCount> buttonObjectNames = {
    "NavFirst", "NavPrior", "NavNext", "NavLast", "NavRefresh"};

constexpr std::array<Glyph, DBNavigator::ButtonCount> buttonGlyphs = {Glyph::First, Glyph::Prior, Glyph::Next,
                                                                     Glyph::Last, Glyph::Refresh};

// A flat tool button that draws its glyph in its own palette's colours, and a focus frame when
// the bar's keyboard choice rests on it.
class NavButton : public QToolButton
{
    Q_OBJECT // a class name of its own, by which its accessible interface is found
public:
    NavButton(DBNavigator::Button which, DBNavigator *bar)
        : QToolButton(bar), m_which(which), m_glyph(buttonGlyphs[which])
    {
        // For anyone who asks the button for its icon; the button itself draws from its palette.
        setIcon(glyphIcon(m_glyph));
    }

    DBNavigator::Button which() const { return m_which; }

    void setFocusMark(bool on)
    {
        if (m_focusMark != on) {
            m_focusMark = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.icon = glyphIcon(m_glyph, glyphInks(palette(), QPalette::ButtonText, backgroundBehind(this)));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        if (!m_focusMark)
            return;
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

private:
    DBNavigator::Button m_which;
    Glyph m_glyph;
    bool m_focusMark = false;
};

// The bar as screen readers see it: a tool bar whose focused child is the framed button.
class NavigatorAccessible : public QAccessibleWidget
{
public:
    explicit NavigatorAccessible(DBNavigator *bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

    QAccessibleInterface *focusChild() const override
    {
        const auto *bar = static_cast<const DBNavigator *>(widget());
        if (!bar->hasFocus())
            return QAccessibleWidget::focusChild();
        return QAccessible::queryAccessibleInterface(bar->button(bar->focusedButton()));
    }
};

// A button of the bar: focusable, focused while the frame rests on it in a focused bar, and
// pressed by its press action as by a click.
class NavButtonAccessible : public QAccessibleWidget
{
public:
    NavButtonAccessible(QToolButton *button, DBNavigator *bar, DBNavigator::Button which)
        : QAccessibleWidget(button, QAccessible::Button), m_bar(bar), m_which(which)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // The tooltip repeats the name: say it once.
        if (t == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = m_bar && m_bar->hasFocus() && m_bar->focusedButton() == m_which;
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString &action) override
    {
        if (!m_bar)
            return;
        if (action == pressAction())
            m_bar->press(m_which);
        else if (action == setFocusAction())
            m_bar->setFocusedButton(m_which, true);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Space"), QStringLiteral("Return")};
        return {};
    }

private:
    QPointer<DBNavigator> m_bar;
    DBNavigator::Button m_which;
};

QAccessibleInterface *navigatorFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(DBNavigator::staticMetaObject.className()))
        return new NavigatorAccessible(static_cast<DBNavigator *>(object));
    // Asked for while the bar is still being built (setting a button's name announces it), so
    // the button itself must tell which one it is.
    if (className == QLatin1String(NavButton::staticMetaObject.className())) {
        auto *button = static_cast<NavButton *>(object);
        return new NavButtonAccessible(button, qobject_cast<DBNavigator *>(button->parent()), button->which());
    }
    return nullptr;
}

NavButton *navButton(QToolButton *button)
{
    return static_cast<NavButton *>(button);
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(navigatorFactory), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = static_cast<Button>(i);
        auto *button = new NavButton(which, this);
        button->setObjectName(QLatin1String(buttonObjectNames[i]));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromUtf16(buttonNames[i]));
        button->setAccessibleName(QString::fromUtf16(buttonNames[i]));
        button->setEnabled(false);
        connect(button, &QToolButton::clicked, this, [this, which] { act(which); });
        m_buttons[i] = button;
    }
}

void DBNavigator::setDataSource(DataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
    updateButtons();
}

void DBNavigator::press(Button which)
{
    if (m_buttons[which]->isEnabled())
        m_buttons[which]->click();
}

void DBNavigator::act(Button which)
{
    guarded([&] {
        if (!m_source)
            return;
        data::Table &table = m_source->table();
        switch (which) {
        case First: table.first(); break;
        case Prior: table.prior(); break;
        case Next: table.next(); break;
        case Last: table.last(); break;
        case Refresh: table.refresh(); break;
        }
    });
    // Keep the buttons true to the table even when nothing told us (a refused action).
    updateButtons();
}

void DBNavigator::updateButtons()
{
    const data::Table *table = m_source ? &m_source->table() : nullptr;
    const bool active = table && table->active();
    const int rows = active ? table->rowCount() : 0;
    const int row = active ? table->currentRow() : -1;
    const bool atFirst = rows == 0 || row <= 0;
    const bool atLast = rows == 0 || row >= rows - 1;
    m_buttons[First]->setEnabled(!atFirst);
    m_buttons[Prior]->setEnabled(!atFirst);
    m_buttons[Next]->setEnabled(!atLast);
    m_buttons[Last]->setEnabled(!atLast);
    m_buttons[Refresh]->setEnabled(active);
}

void DBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Equal shares of the width; the remainder goes to the leftmost buttons.
    const int base = width() / ButtonCount;
    int extra = width() % ButtonCount;
    int x = 0;
    for (QToolButton *button : m_buttons) {
        const int w = base + (extra > 0 ? 1 : 0);
        if (extra > 0)
            --extra;
        button->setGeometry(x, 0, w, height());
        x += w;
    }
}

void DBNavigator::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setFocusedButton(static_cast<Button>((m_focused + ButtonCount - 1) % ButtonCount));
        break;
    case Qt::Key_Right:
        setFocusedButton(static_cast<Button>((m_focused + 1) % ButtonCount));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            press(m_focused);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DBNavigator::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    navButton(m_buttons[m_focused])->setFocusMark(true);
    // Qt announces the bar itself as focused after this handler returns; the framed button's
    // announcement must come after that, so it waits for the event loop.
    QTimer::singleShot(0, this, &DBNavigator::announceFocusedButton);
}

void DBNavigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    navButton(m_buttons[m_focused])->setFocusMark(false);
}

void DBNavigator::setFocusedButton(Button which, bool takeFocus)
{
    if (which != m_focused) {
        navButton(m_buttons[m_focused])->setFocusMark(false);
        m_focused = which;
        navButton(m_buttons[m_focused])->setFocusMark(hasFocus());
        announceFocusedButton();
    }
    if (takeFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason); // the focus-in marks and announces the button
}

// Screen readers hear of the frame's move as of a focus change: the framed button gains the focus.
void DBNavigator::announceFocusedButton()
{
    if (!hasFocus())
        return;
    QAccessibleEvent event(m_buttons[m_focused], QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform::ui

#include "dbnavigator.moc"
