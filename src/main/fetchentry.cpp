// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/fetchentry.h"

#include "main/bulletindate.h"
#include "platform/core/exception.h"

QString urlFromBox(const QString &text)
{
    // QChar::isSpace already covers the ordinary and no-break spaces. The others listed are
    // zero-width space, zero-width non-joiner, zero-width joiner, word joiner and the byte-order
    // mark.
    const auto blank = [](QChar c) {
        return c.isSpace() || c == u'\u200B' || c == u'\u200C' || c == u'\u200D' || c == u'\u2060' ||
               c == u'\uFEFF';
    };
    qsizetype first = 0;
    qsizetype last = text.size();
    // The two loops trim inward from both ends; a text of blanks alone gives an empty string.
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

FetchEntry readFetchEntry(const QString &text, QDate today)
{
    // The emptiness check is made before trimming, so a text of blanks alone passes here and goes
    // on as an empty URL.
    if (text.isEmpty())
        throw platform::Exception(kEmptyURLError);
    const QString url = urlFromBox(text);
    // The date forms are parsed on the trimmed text.
    const DateEntry entry = parseDateEntry(url, today);
    if (entry.isRefusal())
        throw platform::Exception(entry.message.toStdString());
    if (entry.kind == DateEntryKind::Date)
        return FetchEntry{entry.date, {}};
    // The run's URL is the trimmed text, not the text as typed.
    return FetchEntry{std::nullopt, url};
}

std::unique_ptr<FetchRun> runFor(const FetchEntry &entry, QDate today, FetchSettings settings)
{
    // A dated entry walks back from that day, with `today` as the latest day.
    if (entry.day)
        return std::make_unique<FetchRun>(DayWalk{*entry.day, WalkDirection::Back, today, settings.archiveBase},
                                          std::move(settings));
    return std::make_unique<FetchRun>(entry.url.toStdString(), std::move(settings));
}
