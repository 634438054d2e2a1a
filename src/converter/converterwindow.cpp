// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "converter/converterwindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/errordisplay.h"
#include "platform/ui/statuslabel.h"

using platform::ui::guarded;

namespace {

constexpr int kMinimumWidth = 460; // room for a result line with two rates on two lines

QString homeCode()
{
    return QString::fromUtf16(kHomeCurrency);
}

// The buddy lets the label's & mnemonic (Alt+T, Alt+K and so on) move the focus to its box.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

ConverterWindow::ConverterWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Converter"));
    setWindowTitle(QStringLiteral("Çevirici"));
    setAttribute(Qt::WA_WindowPropagation); // the main window's face and palette
    setSizeGripEnabled(true);

    amountBox = new QLineEdit(QStringLiteral("1"), this);
    amountBox->setObjectName(QStringLiteral("ConverterAmount"));
    amountBox->setAccessibleName(QStringLiteral("Tutar"));
    fromBox = new QComboBox(this);
    fromBox->setObjectName(QStringLiteral("ConverterFrom"));
    fromBox->setAccessibleName(QStringLiteral("Kaynak para birimi"));
    toBox = new QComboBox(this);
    toBox->setObjectName(QStringLiteral("ConverterTo"));
    toBox->setAccessibleName(QStringLiteral("Hedef para birimi"));
    kindBox = new QComboBox(this);
    kindBox->setObjectName(QStringLiteral("ConverterKind"));
    kindBox->setAccessibleName(QStringLiteral("Kur türü"));
    // Each kind item carries its RateColumn as int data, which showConversion casts back; its
    // title is looked up in kRateColumns by that same value.
    for (const RateColumn kind : kRateKinds)
        kindBox->addItem(QString::fromUtf16(kRateColumns[static_cast<std::size_t>(kind)].title), static_cast<int>(kind));

    // The result reads by keyboard too: Tab reaches it, and a screen reader hears each new line.
    resultLabel = new platform::ui::StatusLabel(this);
    resultLabel->setObjectName(QStringLiteral("ConverterResult"));
    resultLabel->setPurpose(QStringLiteral("Çeviri sonucu"));
    resultLabel->setWordWrap(true);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resultLabel->setFocusPolicy(Qt::StrongFocus);

    copyButton = new QPushButton(QStringLiteral("K&opyala"), this);
    copyButton->setObjectName(QStringLiteral("ConverterCopy"));
    copyButton->setAccessibleName(QStringLiteral("Kopyala"));
    copyButton->setAccessibleDescription(QStringLiteral("Sonuç satırını panoya kopyalar"));
    copyButton->setDefault(true); // Enter in the amount box copies the line
    closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    closeButton->setObjectName(QStringLiteral("ConverterClose"));
    // Not auto-default, so Close taking the focus does not take Enter away from Kopyala.
    closeButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(buddyLabel(QStringLiteral("&Tutar:"), amountBox, this), amountBox);
    form->addRow(buddyLabel(QStringLiteral("&Kaynak:"), fromBox, this), fromBox);
    form->addRow(buddyLabel(QStringLiteral("&Hedef:"), toBox, this), toBox);
    form->addRow(buddyLabel(QStringLiteral("K&ur türü:"), kindBox, this), kindBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(resultLabel);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(kMinimumWidth);

    setTabOrder(amountBox, fromBox);
    setTabOrder(fromBox, toBox);
    setTabOrder(toBox, kindBox);
    setTabOrder(kindBox, resultLabel);
    setTabOrder(resultLabel, copyButton);
    setTabOrder(copyButton, closeButton);

    // Every change of the amount, either currency or the kind reworks the result through this one
    // lambda.
    const auto recompute = [this] { guarded([this] { showConversion(); }); };
    connect(amountBox, &QLineEdit::textChanged, this, recompute);
    connect(fromBox, &QComboBox::currentIndexChanged, this, recompute);
    connect(toBox, &QComboBox::currentIndexChanged, this, recompute);
    connect(kindBox, &QComboBox::currentIndexChanged, this, recompute);
    connect(copyButton, &QPushButton::clicked, this, [this] { guarded([this] { copyResult(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // An empty sheet fills both lists with the lira alone: firstForeign falls back to homeCode(),
    // so "from" and "to" both start as the lira until a bulletin arrives.
    setSheet(RateSheet{});
    amountBox->setFocus();
}

void ConverterWindow::setSheet(RateSheet sheet)
{
    // The choices are read before the sheet is replaced, because clear() in fillCurrencies drops
    // the current data.
    const QString from = fromBox->currentData().toString();
    const QString to = toBox->currentData().toString();
    m_sheet = std::move(sheet);
    // The fallback "from": the sheet's first currency, or the lira when the sheet has none.
    const QString firstForeign = m_sheet.currencies.empty() ? homeCode() : m_sheet.currencies.front().code;
    {
        // With the signals blocked, clearing and refilling do not rework the result for every item
        // against half-filled lists; one showConversion runs after both lists are whole.
        const QSignalBlocker blockFrom(fromBox);
        const QSignalBlocker blockTo(toBox);
        fillCurrencies(fromBox, from, firstForeign);
        fillCurrencies(toBox, to, homeCode());
    }
    showConversion();
}

void ConverterWindow::fillCurrencies(QComboBox *box, const QString &keep, const QString &otherwise)
{
    box->clear();
    // The lira is always the first item. Each item's data is its code, which is what findData and
    // currentData match on.
    box->addItem(QStringLiteral("%1 — %2").arg(homeCode(), QString::fromUtf16(kHomeCurrencyName)), homeCode());
    for (const RateSheet::Currency &currency : m_sheet.currencies) {
        // A currency without a name is listed by its code alone.
        box->addItem(currency.name.isEmpty() ? currency.code : QStringLiteral("%1 — %2").arg(currency.code, currency.name),
                     currency.code);
    }
    const int kept = box->findData(keep);
    // The kept code wins when the new list has it; otherwise `otherwise`, which is always in the
    // list. For example, "from" was USD and the new sheet lacks USD: the first currency of the
    // sheet is chosen.
    box->setCurrentIndex(kept >= 0 ? kept : box->findData(otherwise));
}

void ConverterWindow::convertFrom(const QString &code)
{
    const int from = fromBox->findData(code);
    // A code not in the list leaves both boxes and the result as they were.
    if (from < 0)
        return;
    {
        const QSignalBlocker blockFrom(fromBox);
        const QSignalBlocker blockTo(toBox);
        fromBox->setCurrentIndex(from);
        // Choosing the lira as "from" leaves "to" alone; any other code sends "to" to the lira.
        if (code != homeCode())
            toBox->setCurrentIndex(toBox->findData(homeCode()));
    }
    showConversion();
}

QString ConverterWindow::resultLine() const
{
    return resultLabel->text();
}

void ConverterWindow::showConversion()
{
    ConversionRequest request;
    request.amount = amountBox->text();
    request.from = fromBox->currentData().toString();
    request.to = toBox->currentData().toString();
    // The request takes the raw text of the amount box and the codes and kind stored as item data,
    // not the shown texts.
    request.kind = static_cast<RateColumn>(kindBox->currentData().toInt());
    const Conversion conversion = convert(request, m_sheet, QLocale());
    resultLabel->setText(conversion.line);
    // Copying is offered only for a successful conversion; the line shown for a failure is not
    // copied.
    copyButton->setEnabled(conversion.ok);
}

void ConverterWindow::copyResult()
{
    // Checked again here because copyResult is reached only through the button's click, and the
    // disabled state is the mark of a failed conversion.
    if (copyButton->isEnabled())
        QGuiApplication::clipboard()->setText(resultLine());
}
