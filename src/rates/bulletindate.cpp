// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/bulletindate.h"

#include <array>

#include "rates/dayword.h"
#include "rates/ratesaddress.h"
#include "platform/text/controls.h"

namespace {

// The width of one number of a date form: from fewest to most digits.
struct Width
{
    int fewest;
    int most;
};

// The three numbers of text when it is three runs of ASCII digits of the given widths, joined by
// separator, and nothing else. Other forms of the digits are made ASCII before (asciiDateText).
std::optional<std::array<int, 3>> numbersIn(QStringView text, QChar separator, const std::array<Width, 3> &widths)
{
    std::array<int, 3> numbers{};
    qsizetype at = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != separator)
                return std::nullopt;
            ++at;
        }
        int digits = 0;
        while (at < text.size() && digits < widths[i].most && text[at] >= u'0' && text[at] <= u'9') {
            numbers[i] = numbers[i] * 10 + (text[at].unicode() - u'0');
            ++at;
            ++digits;
        }
        if (digits < widths[i].fewest)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return numbers;
}

// A way of writing a day: three numbers of the given widths joined by one separator, in this
// order of day, month and year. A two-digit year stands for 2000 + YY.
struct DateForm
{
    QChar separator;
    std::array<Width, 3> widths;
    int dayAt;
    int monthAt;
    int yearAt;
    bool boxOnly; // read in the URL box, never in a document's Tarih
};

// D.M.YYYY with one or two digits for day and month (the bank's own form), D.M.YY, D/M/YYYY,
// D-M-YYYY and YYYY-MM-DD. The widths keep the forms apart: "2026-09-28" is no D-M-YYYY.
const DateForm kDateForms[] = {
    {u'.', {Width{1, 2}, Width{1, 2}, Width{4, 4}}, 0, 1, 2, false},
    {u'.', {Width{1, 2}, Width{1, 2}, Width{2, 2}}, 0, 1, 2, true},
    {u'/', {Width{1, 2}, Width{1, 2}, Width{4, 4}}, 0, 1, 2, true},
    {u'-', {Width{1, 2}, Width{1, 2}, Width{4, 4}}, 0, 1, 2, true},
    {u'-', {Width{4, 4}, Width{2, 2}, Width{2, 2}}, 2, 1, 0, true},
};

// The day a text in one of the date forms (already trimmed) names: nothing for a text in no
// form, an invalid one for a day that does not exist (QDate knows no day 0, month 0 or year 0).
std::optional<QDate> dayIn(QStringView text, bool boxForms)
{
    for (const DateForm &form : kDateForms) {
        if (form.boxOnly && !boxForms)
            continue;
        if (const auto numbers = numbersIn(text, form.separator, form.widths)) {
            int year = (*numbers)[static_cast<std::size_t>(form.yearAt)];
            if (form.widths[static_cast<std::size_t>(form.yearAt)].most == 2)
                year += 2000;
            return QDate(year, (*numbers)[static_cast<std::size_t>(form.monthAt)],
                         (*numbers)[static_cast<std::size_t>(form.dayAt)]);
        }
    }
    return std::nullopt;
}

// The text with its digits in ASCII: Arabic-Indic (U+0660...), Eastern Arabic-Indic (U+06F0...) and
// fullwidth (U+FF10...) digits are the same numbers, as are the fullwidth full stop and hyphen-minus
// the same separators; bidirectional marks are dropped wherever they are.
QString asciiDateText(QStringView text)
{
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (platform::text::isBidiControl(c))
            continue;
        if (c >= u'\u0660' && c <= u'\u0669')
            ascii += QChar(u'0' + (c - u'\u0660'));
        else if (c >= u'\u06F0' && c <= u'\u06F9')
            ascii += QChar(u'0' + (c - u'\u06F0'));
        else if (c >= u'\uFF10' && c <= u'\uFF19')
            ascii += QChar(u'0' + (c - u'\uFF10'));
        else if (c == u'\uFF0E')
            ascii += u'.';
        else if (c == u'\uFF0D')
            ascii += u'-';
        else
            ascii += qc;
    }
    return ascii;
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
    const QString written = asciiDateText(text).trimmed();
    if (const std::optional<QDate> named = namedDay(written, today))
        return checkBulletinDay(*named, today);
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
