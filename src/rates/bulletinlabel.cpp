// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/bulletinlabel.h"

#include "rates/bulletindate.h"

QString bulletinName(const RatesBulletin &bulletin)
{
    const QString date = QString::fromStdString(bulletin.tarih);
    const QString number = QString::fromStdString(bulletin.bultenNo);
    if (number.isEmpty() || date.isEmpty())
        return date + number;
    return QStringLiteral("%1 (%2)").arg(date, number);
}

QString bulletinText(const RatesBulletin &bulletin)
{
    const QString name = bulletinName(bulletin);
    return name.isEmpty() ? QString() : QStringLiteral("Bülten: ") + name;
}

QString bulletinText(const ShownBulletin &shown)
{
    QString text = bulletinText(shown.bulletin);
    QString note;
    if (shown.keptCopy)
        note = shown.updating ? QStringLiteral("kayıtlı kopya, güncelleniyor…") : QStringLiteral("kayıtlı kopya");
    else if (shown.askedDay.isValid())
        note = QStringLiteral("%1 tatil").arg(dateText(shown.askedDay));
    if (note.isEmpty())
        return text;
    return (text.isEmpty() ? QStringLiteral("Bülten") : text) + QStringLiteral(" — ") + note;
}
