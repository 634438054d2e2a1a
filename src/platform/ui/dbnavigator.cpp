// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/dbnavigator.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>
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

// A flat tool button that draws its glyph in its own palette's colours, and a focus frame while
// it holds the focus. Its keys are the bar's first.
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

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.icon = glyphIcon(m_glyph, glyphInks(palette(), QPalette::ButtonText, backgroundBehind(this)));
        option.state &= ~QStyle::State_HasFocus; // the frame below is the one focus mark
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        if (!hasFocus())
            return;
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        auto *bar = qobject_cast<DBNavigator *>(parentWidget());
        if (!bar || !bar->handleKey(event))
            QToolButton::keyPressEvent(event);
    }

private:
    DBNavigator::Button m_which;
    Glyph m_glyph;
};

// The bar as screen readers see it: a tool bar that never holds the focus itself (QWidget counts
// its focus proxy's focus as its own); its focused button does.
class NavigatorAccessible : public QAccessibleWidget
{
public:
    explicit NavigatorAccessible(DBNavigator *bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        state.focused = false;
        return state;
    }

    QAccessibleInterface *focusChild() const override
    {
        const auto *bar = static_cast<const DBNavigator *>(widget());
        QToolButton *button = bar->button(bar->focusedButton());
        return button->hasFocus() ? QAccessible::queryAccessibleInterface(button) : nullptr;
    }
};

// A button of the bar: focusable (the arrows reach each one), focused while it holds the focus,
// and pressed by its press action as by a click.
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
        state.focusable = widget()->isEnabled();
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
            m_bar->chooseButton(m_which);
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

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(navigatorFactory), true);
    Q_UNUSED(factoryInstalled);
    // One tab stop: the bar hands the focus to its focused button, the only one that takes it.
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
    m_buttons[m_focused]->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_buttons[m_focused]);
}

void DBNavigator::setHints(const std::array<QString, ButtonCount> &hints)
{
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i]->setToolTip(hints[i]);
        m_buttons[i]->setAccessibleName(hints[i]);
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
    const std::array<bool, ButtonCount> enabled = {!atFirst, !atFirst, !atLast, !atLast, active};
    // While the bar holds the focus, it stays on its button unless that goes off; then the
    // buttons coming on come on first, the focus moves on to the nearest of them, and the rest go
    // off (a disabled widget holding the focus would pass it out of the bar). Otherwise the
    // button to take the focus next is the user's last choice, or the first enabled one.
    for (int i = 0; i < ButtonCount; ++i) {
        if (enabled[i])
            m_buttons[i]->setEnabled(true);
    }
    if (hasFocus())
        setFocusedButton(enabledFrom(m_focused, 1, enabled));
    else
        setFocusedButton(enabled[m_chosen] ? m_chosen : enabledFrom(First, 1, enabled));
    for (int i = 0; i < ButtonCount; ++i) {
        if (!enabled[i])
            m_buttons[i]->setEnabled(false);
    }
}

DBNavigator::Button DBNavigator::enabledFrom(Button from, int step, const std::array<bool, ButtonCount> &enabled) const
{
    for (int k = 0; k < ButtonCount; ++k) {
        const int i = ((from + step * k) % ButtonCount + ButtonCount) % ButtonCount;
        if (enabled[i])
            return static_cast<Button>(i);
    }
    return from;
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

bool DBNavigator::handleKey(QKeyEvent *event)
{
    std::array<bool, ButtonCount> enabled{};
    for (int i = 0; i < ButtonCount; ++i)
        enabled[i] = m_buttons[i]->isEnabled();
    const auto next = [&](int step) {
        return enabledFrom(static_cast<Button>((m_focused + step + ButtonCount) % ButtonCount), step, enabled);
    };
    const auto moveTo = [this](Button which) { chooseButton(which); };
    switch (event->key()) {
    case Qt::Key_Left: moveTo(next(-1)); break;
    case Qt::Key_Right: moveTo(next(1)); break;
    case Qt::Key_Home: moveTo(enabledFrom(First, 1, enabled)); break;
    case Qt::Key_End: moveTo(enabledFrom(Refresh, -1, enabled)); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            press(m_focused);
        break;
    default: return false;
    }
    event->accept();
    return true;
}

void DBNavigator::chooseButton(Button which)
{
    if (!m_buttons[which]->isEnabled())
        return;
    m_chosen = which;
    setFocusedButton(which, true);
}

void DBNavigator::setFocusedButton(Button which, bool takeFocus)
{
    QToolButton *button = m_buttons[which];
    if (!button->isEnabled())
        return;
    const bool hadFocus = hasFocus(); // through the focus proxy: the focused button has it
    if (which != m_focused) {
        button->setFocusPolicy(Qt::TabFocus);
        setFocusProxy(button);
        m_buttons[m_focused]->setFocusPolicy(Qt::NoFocus);
        m_focused = which;
    }
    // Screen readers hear the move as the focus change it is.
    if ((hadFocus || takeFocus) && !button->hasFocus())
        button->setFocus(Qt::OtherFocusReason);
}

} // namespace platform::ui

#include "dbnavigator.moc"
