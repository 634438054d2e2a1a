#include "platform/ui/dbnavigator.h"

#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

#include "platform/ui/datasource.h"
#include "platform/ui/errordisplay.h"

namespace platform::ui {

namespace {

// Tooltip and accessible name of each button, in Button order.
constexpr std::array<const char16_t *, DBNavigator::ButtonCount> buttonNames = {
    u"İlk kayıt", u"Önceki kayıt", u"Sonraki kayıt", u"Son kayıt", u"Verileri yenile"};

constexpr std::array<const char *, DBNavigator::ButtonCount> buttonObjectNames = {
    "NavFirst", "NavPrior", "NavNext", "NavLast", "NavRefresh"};

// Draws a button's glyph as vector shapes at whatever size and pixel ratio is asked, so it stays
// sharp on any screen and needs no font (the media symbols are missing from common UI fonts).
class GlyphEngine : public QIconEngine
{
public:
    explicit GlyphEngine(DBNavigator::Button glyph) : m_glyph(glyph) {}

    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor colour = mode == QIcon::Disabled ? QColor(160, 160, 160) : QColor(0, 0, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        const auto triangle = [&](double tipX, double baseX) {
            const QPointF points[] = {{baseX, 3.5}, {tipX, 8.0}, {baseX, 12.5}};
            painter->drawPolygon(points, 3);
        };
        switch (m_glyph) {
        case DBNavigator::First:
            painter->drawRect(QRectF(4.0, 3.5, 2.0, 9.0));
            triangle(6.5, 11.5);
            break;
        case DBNavigator::Prior:
            triangle(5.0, 10.5);
            break;
        case DBNavigator::Next:
            triangle(11.0, 5.5);
            break;
        case DBNavigator::Last:
            triangle(9.5, 4.5);
            painter->drawRect(QRectF(10.0, 3.5, 2.0, 9.0));
            break;
        case DBNavigator::Refresh: {
            QPen pen(colour, 1.8);
            pen.setCapStyle(Qt::FlatCap);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawArc(QRectF(3.5, 3.5, 9.0, 9.0), 100 * 16, 280 * 16);
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            const QPointF head[] = {{7.0, 1.2}, {10.6, 3.9}, {7.0, 6.4}};
            painter->drawPolygon(head, 3);
            break;
        }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

private:
    DBNavigator::Button m_glyph;
};

// A flat tool button that shows a focus frame when the bar's keyboard choice rests on it.
class NavButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    void setFocusMark(bool on)
    {
        if (m_focusMark != on) {
            m_focusMark = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QToolButton::paintEvent(event);
        if (!m_focusMark)
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }

private:
    bool m_focusMark = false;
};

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = static_cast<Button>(i);
        auto *button = new NavButton(this);
        button->setObjectName(QLatin1String(buttonObjectNames[i]));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(new GlyphEngine(which))); // the icon owns its engine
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
    setFocusedButton(m_focused);
}

void DBNavigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    static_cast<NavButton *>(m_buttons[m_focused])->setFocusMark(false);
}

void DBNavigator::setFocusedButton(Button which)
{
    static_cast<NavButton *>(m_buttons[m_focused])->setFocusMark(false);
    m_focused = which;
    static_cast<NavButton *>(m_buttons[m_focused])->setFocusMark(hasFocus());
}

} // namespace platform::ui
