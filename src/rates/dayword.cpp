// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/dayword.h"

#include <array>
#include <utility>

#include <QString>

namespace {

// The months' names in their order, and the weekdays' from Monday (Qt::Monday is 1), as Turkish
// writes them in lower case.
constexpr std::array<const char16_t *, 12> kMonths = {
    u"ocak", u"şubat", u"mart", u"nisan", u"mayıs", u"haziran",
    u"temmuz", u"ağustos", u"eylül", u"ekim", u"kasım", u"aralık",
};
constexpr std::array<const char16_t *, 7> kWeekdays = {
    u"pazartesi", u"salı", u"çarşamba", u"perşembe", u"cuma", u"cumartesi", u"pazar",
};

// The Turkish letters of lower case and the plain Latin ones a keyboard without them gives.
constexpr std::array<std::pair<char16_t, char16_t>, 6> kPlainLetters = {{
    {u'ı', u'i'}, {u'ş', u's'}, {u'ğ', u'g'}, {u'ü', u'u'}, {u'ö', u'o'}, {u'ç', u'c'},
}};

// Lower case as Turkish writes it, of the composed letters: dotted İ becomes i and dotless I
// becomes ı, which the locale-free QString::toLower would turn into "i̇" and i.
QString turkishLower(QStringView text)
{
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString lower;
    lower.reserve(composed.size());
    for (const QChar c : composed) {
        if (c == u'\u0130')
            lower += u'i';
        else if (c == u'I')
            lower += u'\u0131';
        else
            lower += c.toLower();
    }
    return lower;
}

// turkishLower with the Turkish letters made plain Latin ones, as a keyboard without them writes
// the words: "aralık", "ARALIK" and "aralik" all become "aralik".
QString plainLower(QStringView text)
{
    QString plain = turkishLower(text);
    for (QChar &c : plain) {
        for (const auto &[turkish, latin] : kPlainLetters) {
            if (c == turkish)
                c = latin;
        }
    }
    return plain;
}

// The place of `word` in `names`, 0 for the first; nothing when it is none of them.
template <std::size_t N>
std::optional<int> placeIn(const std::array<const char16_t *, N> &names, const QString &word)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (word == QStringView(names[i]))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

template <std::size_t N>
bool isPlainlyIn(const std::array<const char16_t *, N> &names, QStringView word)
{
    const QString plain = plainLower(word);
    for (const char16_t *name : names) {
        if (plain == plainLower(QStringView(name)))
            return true;
    }
    return false;
}

} // namespace

std::optional<QDate> namedDay(QStringView text, QDate today)
{
    const QString word = turkishLower(text);
    if (word == u"bugün")
        return today;
    if (word == u"dün")
        return today.addDays(-1);
    if (const std::optional<int> weekday = placeIn(kWeekdays, word))
        return today.addDays(-((today.dayOfWeek() - 1 - *weekday + 7) % 7));
    return std::nullopt;
}

std::optional<int> namedMonth(QStringView word)
{
    if (const std::optional<int> place = placeIn(kMonths, turkishLower(word)))
        return *place + 1;
    return std::nullopt;
}

bool isMonthWord(QStringView word)
{
    return isPlainlyIn(kMonths, word);
}

bool isWeekdayWord(QStringView word)
{
    return isPlainlyIn(kWeekdays, word);
}
