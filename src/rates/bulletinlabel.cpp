// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/bulletinlabel.h"

#include <QTime>

#include "rates/bulletindate.h"
#include "rates/ratesaddress.h"

QString bulletinName(const RatesBulletin &bulletin)
{
    const QString date = QString::fromStdString(bulletin.tarih);
    const QString number = QString::fromStdString(bulletin.bultenNo);
    // When either part is empty, plain concatenation gives the other part alone, or the empty text
    // when both are; for example, a tarih of "28.09.2026" with no bülten number gives
    // "28.09.2026".
    if (number.isEmpty() || date.isEmpty())
        return date + number;
    return QStringLiteral("%1 (%2)").arg(date, number);
}

QString bulletinText(const RatesBulletin &bulletin)
{
    const QString name = bulletinName(bulletin);
    return name.isEmpty() ? QString() : QStringLiteral("Bülten: ") + name;
}

namespace {

// The note placed after the dash for a day that has no bulletin of its own. NotFound breaks out of
// the switch to the general "bulunamadı" line, as would any value no case names.
QString missingNote(QDate asked, MissingBulletin missing)
{
    switch (missing) {
    case MissingBulletin::Weekend:
        return QStringLiteral("%1 hafta sonu").arg(dateText(asked));
    case MissingBulletin::Holiday:
        return QStringLiteral("%1 tatil").arg(dateText(asked));
    case MissingBulletin::NotYetToday:
        // "15:30'da": the suffix is that of the half hour, "otuz".
        static_assert(kPublishMinute % 60 == 30);
        // The hour and minute are kPublishMinute / 60 and kPublishMinute % 60, so a value of 930
        // reads "15:30".
        return QStringLiteral("bugünün bülteni %1'da")
            .arg(QTime(kPublishMinute / 60, kPublishMinute % 60).toString(u"HH:mm"));
    case MissingBulletin::NotFound:
        break;
    }
    return QStringLiteral("%1 bülteni bulunamadı").arg(dateText(asked));
}

} // namespace

QString bulletinText(const ShownBulletin &shown)
{
    QString text = bulletinText(shown.bulletin);
    QString note;
    // A kept copy's note takes the place of the missing-day note, so askedDay and missing are not
    // read then; updating only matters for a kept copy.
    if (shown.keptCopy)
        note = shown.updating ? QStringLiteral("kayıtlı kopya, güncelleniyor…") : QStringLiteral("kayıtlı kopya");
    else if (shown.askedDay.isValid())
        note = missingNote(shown.askedDay, shown.missing);
    if (note.isEmpty())
        return text;
    // With no bulletin name, "Bülten" still comes first, so the line never begins with the dash.
    return (text.isEmpty() ? QStringLiteral("Bülten") : text) + QStringLiteral(" — ") + note;
}
