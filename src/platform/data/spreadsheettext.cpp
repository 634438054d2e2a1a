// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/data/spreadsheettext.h"

namespace platform::data {

namespace {

// A spreadsheet takes a cell that starts with one of these for a formula to run (or, with the
// control characters, for one after them). Text from a document is never meant as one.
bool startsLikeAFormula(const QString &text)
{
    static const QString leaders = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && leaders.contains(text.front());
}

} // namespace

QString guardFormula(const QString &text, FieldType type)
{
    if (type == FieldType::String && startsLikeAFormula(text))
        return u'\'' + text;
    return text;
}

QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

QString pasteCell(const QString &text, FieldType type)
{
    return oneLine(guardFormula(text, type));
}

} // namespace platform::data
