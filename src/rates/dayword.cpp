// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/dayword.h"

#include <QString>

namespace {

// Lower case as Turkish writes it: dotted İ becomes i and dotless I becomes ı, which the
// locale-free QString::toLower would turn into "i̇" and i.
QString turkishLower(const QString &text)
{
    QString lower;
    lower.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\u0130')
            lower += u'i';
        else if (c == u'I')
            lower += u'\u0131';
        else
            lower += c.toLower();
    }
    return lower;
}

} // namespace

std::optional<QDate> namedDay(QStringView text, QDate today)
{
    const QString word = turkishLower(text.toString().normalized(QString::NormalizationForm_C));
    if (word == u"bugün")
        return today;
    if (word == u"dün")
        return today.addDays(-1);
    return std::nullopt;
}
