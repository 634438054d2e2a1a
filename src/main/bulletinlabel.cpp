/*
 * Builds the caption a shown bulletin is labelled with: its date and number where the document has
 * them, then a note that it is a kept copy or that the asked day was a holiday.
 */
#include "main/bulletinlabel.h"

#include "main/bulletindate.h"

QString bulletinText(const RatesBulletin &bulletin)
{
    const QString date = QString::fromStdString(bulletin.tarih);
    const QString number = QString::fromStdString(bulletin.bultenNo);
    if (date.isEmpty() && number.isEmpty())
        return {};
    if (number.isEmpty())
        return QStringLiteral("Bülten: %1").arg(date);
    if (date.isEmpty())
        return QStringLiteral("Bülten: %1").arg(number);
    return QStringLiteral("Bülten: %1 (%2)").arg(date, number);
}

QString bulletinText(const ShownBulletin &shown)
{
    QString text = bulletinText(shown.bulletin);
    QString note;
    // A kept copy's note takes precedence over the holiday note; an invalid askedDay adds no note.
    if (shown.keptCopy)
        note = QStringLiteral("kayıtlı kopya");
    else if (shown.askedDay.isValid())
        note = QStringLiteral("%1 tatil").arg(dateText(shown.askedDay));
    if (note.isEmpty())
        return text;
    // With neither date nor number, the note still follows the bare word.
    return (text.isEmpty() ? QStringLiteral("Bülten") : text) + QStringLiteral(" — ") + note;
}
