#include "main/bulletindate.h"

#include <QRegularExpression>

#include "main/ratesaddress.h"

namespace {

// [0-9], not \d: \d takes every script's digits, and "٢٨.٠٩.٢٠٢٦" is not what the bank's
// archive is asked with.
const QRegularExpression &dottedForm()
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4}))")));
    return form;
}

const QRegularExpression &isoForm()
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9]{4})-([0-9]{2})-([0-9]{2}))")));
    return form;
}

// The day a text in one of the date forms (already trimmed) names: nothing for a text in no
// form, an invalid one for a day that does not exist (QDate knows no day 0, month 0 or year 0).
std::optional<QDate> dayIn(const QString &text, bool isoAllowed)
{
    if (const QRegularExpressionMatch match = dottedForm().match(text); match.hasMatch())
        return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!isoAllowed)
        return std::nullopt;
    if (const QRegularExpressionMatch match = isoForm().match(text); match.hasMatch())
        return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return std::nullopt;
}

DateEntry noSuchDay(const QString &written)
{
    if (written.isEmpty())
        return {DateEntryKind::NoSuchDay, {}, QStringLiteral("Böyle bir tarih yok.")};
    return {DateEntryKind::NoSuchDay, {}, QStringLiteral("Böyle bir tarih yok: %1").arg(written)};
}

} // namespace

DateEntry checkBulletinDay(QDate date, QDate today)
{
    if (!date.isValid())
        return noSuchDay(QString());
    if (date > today)
        return {DateEntryKind::InFuture, date,
                QStringLiteral("Gelecekteki bir günün kuru henüz yayımlanmadı: %1").arg(dateText(date))};
    if (date.year() < kArchiveFirstYear)
        return {DateEntryKind::BeforeArchive, date,
                QStringLiteral("Arşiv %1'dan önceki günleri içermez: %2").arg(kArchiveFirstYear).arg(dateText(date))};
    return {DateEntryKind::Date, date, {}};
}

DateEntry parseDateEntry(QStringView text, QDate today)
{
    const QString written = text.trimmed().toString();
    const std::optional<QDate> date = dayIn(written, true);
    if (!date)
        return {};
    if (!date->isValid())
        return noSuchDay(written);
    return checkBulletinDay(*date, today);
}

QString dateText(QDate date)
{
    if (!date.isValid())
        return {};
    return date.toString(u"dd.MM.yyyy");
}

std::optional<QDate> bulletinDate(std::string_view tarih)
{
    const QString text = QString::fromUtf8(tarih.data(), static_cast<qsizetype>(tarih.size())).trimmed();
    const std::optional<QDate> date = dayIn(text, false);
    if (!date || !date->isValid())
        return std::nullopt;
    return date;
}
