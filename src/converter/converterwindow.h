// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

#include "rates/conversion.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class StatusLabel;
}

/// "Çevirici": a small window beside the main one that converts an amount between the lira and
/// the currencies of the bulletin on screen (conversion.h). It holds the amount, the "from" and
/// "to" currencies and the rate kind; the result line follows every change, and "Kopyala" puts it
/// on the clipboard. The window is given each new bulletin (setSheet) and works only on that copy.
/// It opens without a nested event loop (show), closes with Esc, and may be resized.
class ConverterWindow : public QDialog
{
    Q_OBJECT
public:
    /// A window owned by `parent`, from whose font and palette it takes its own.
    explicit ConverterWindow(QWidget *parent);

    /// Follows a new bulletin: the lists of currencies become the lira and the sheet's currencies,
    /// the currencies chosen stay where the sheet still has them (otherwise "from" becomes the first
    /// currency and "to" the lira), and the result is worked out again.
    void setSheet(RateSheet sheet);
    const RateSheet &sheet() const { return m_sheet; }

    /// Makes `code` the "from" currency (and the lira the "to" one, unless `code` is the lira);
    /// a code the sheet lacks changes nothing.
    void convertFrom(const QString &code);

    /// The line shown: the result with its rates, or why there is none.
    QString resultLine() const;

    QLineEdit *amountBox = nullptr;
    QComboBox *fromBox = nullptr;
    QComboBox *toBox = nullptr;
    QComboBox *kindBox = nullptr;
    platform::ui::StatusLabel *resultLabel = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *closeButton = nullptr;

private:
    void fillCurrencies(QComboBox *box, const QString &keep, const QString &otherwise);
    void showConversion();
    void copyResult();

    RateSheet m_sheet;
};
