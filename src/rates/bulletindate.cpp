// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/bulletindate.h"

#include <algorithm>
#include <array>

#include <QList>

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

// The numbers of text when it is runs of ASCII digits of the given widths, joined by separator,
// and nothing else. Other forms of the digits are made ASCII before (asciiDateText).
template <std::size_t N>
std::optional<std::array<int, N>> numbersIn(QStringView text, QChar separator, const std::array<Width, N> &widths)
{
    std::array<int, N> numbers{};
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

// The year of a day written without one: this year's, or last year's while this year's is still
// to come on `today`.
int yearOf(int month, int day, QDate today)
{
    const bool toCome = month > today.month() || (month == today.month() && day > today.day());
    return toCome ? today.year() - 1 : today.year();
}

// The runs of `text` between the characters that part its words (`apart`).
template <class Apart>
QList<QStringView> wordsIn(QStringView text, Apart apart)
{
    QList<QStringView> words;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || apart(text[at])) {
            if (at > start)
                words.append(text.sliced(start, at - start));
            start = at + 1;
        }
    }
    return words;
}

bool isNumber(QStringView word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The day of D.M or D/M (one or two digits each), or of "11 Aralık 2026" and "11 Aralık" (the
// day, the month's name and the year apart by blanks); nothing for a text in neither form.
std::optional<QDate> shortDayIn(QStringView text, QDate today)
{
    for (const QChar separator : {QChar(u'.'), QChar(u'/')}) {
        if (const auto numbers = numbersIn(text, separator, std::array{Width{1, 2}, Width{1, 2}}))
            return QDate(yearOf((*numbers)[1], (*numbers)[0], today), (*numbers)[1], (*numbers)[0]);
    }
    const QList<QStringView> words = wordsIn(text, [](QChar c) { return c.isSpace(); });
    if (words.size() < 2 || words.size() > 3)
        return std::nullopt;
    const auto day = numbersIn(words[0], u' ', std::array{Width{1, 2}});
    const std::optional<int> month = namedMonth(words[1]);
    if (!day || !month)
        return std::nullopt;
    if (words.size() == 2)
        return QDate(yearOf(*month, (*day)[0], today), *month, (*day)[0]);
    const auto year = numbersIn(words[2], u' ', std::array{Width{4, 4}});
    if (!year)
        return std::nullopt;
    return QDate((*year)[0], *month, (*day)[0]);
}

// Whether `text`, in none of the date forms, was evidently meant as a day: its words, apart by
// '.', '/', ',', '-' and blanks, are numbers and the names of months and weekdays, with a number
// or a month's name among them. A URL, or any other word, makes it none.
bool meantAsDay(QStringView text)
{
    const auto apart = [](QChar c) { return c.isSpace() || c == u'.' || c == u'/' || c == u',' || c == u'-'; };
    bool dayLike = false;
    for (const QStringView word : wordsIn(text, apart)) {
        if (isNumber(word) || isMonthWord(word))
            dayLike = true;
        else if (!isWeekdayWord(word))
            return false;
    }
    return dayLike;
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

DateEntry unreadable(const QString &written)
{
    // Quoted shortened: a message box, or a terminal line, is no place for a page of digits.
    constexpr qsizetype shown = 60;
    QString quoted = written;
    if (quoted.size() > shown)
        quoted = quoted.left(quoted[shown - 1].isHighSurrogate() ? shown - 1 : shown) + u'…';
    return {DateEntryKind::Unreadable, {},
            QStringLiteral("Gün okunamadı: %1 (örnek: 11.12.2026)").arg(quoted)};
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
    std::optional<QDate> date = dayIn(written, true);
    if (!date)
        date = shortDayIn(written, today);
    if (!date)
        return meantAsDay(written) ? unreadable(written) : DateEntry{};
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
