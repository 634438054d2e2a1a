// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/fetchentry.h"

#include <QUrl>

#include "rates/bulletindate.h"
#include "rates/ratesaddress.h"
#include "refresh/bulletinrefresh.h"
#include "platform/core/exception.h"
#include "platform/data/spreadsheettext.h"
#include "platform/text/controls.h"

namespace {

// The argument as a message may quote it: one line, nothing a terminal would obey, and short.
QString quoted(const QString &text)
{
    // Texts longer than this many characters are cut and end in an ellipsis.
    constexpr qsizetype shown = 60;
    // Control characters are dropped before the text is joined into one line, so the length check
    // below counts only what will be shown.
    QString clean = platform::data::oneLine(platform::text::withoutControls(text));
    // A 70-character text keeps its first 60 characters plus '…'. When the 60th is the high half
    // of a surrogate pair, the cut falls one earlier, so no half character is left.
    if (clean.size() > shown)
        clean = clean.left(clean[shown - 1].isHighSurrogate() ? shown - 1 : shown) + u'…';
    return clean;
}

} // namespace

// Only the ends are trimmed; blanks inside the text stay. A text of blanks alone gives an empty
// string.
QString urlFromBox(const QString &text)
{
    const auto blank = [](QChar c) {
        return c.isSpace() || c == u'\u200B' || c == u'\u200C' || c == u'\u200D' || c == u'\u2060' ||
               c == u'\uFEFF';
    };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

FetchEntry readFetchEntry(const QString &text, QDate today)
{
    // The emptiness test comes before trimming, so a text of blanks alone gets past it and becomes
    // an empty URL.
    if (text.isEmpty())
        throw platform::Exception(kEmptyURLError);
    const QString url = urlFromBox(text);
    // The day forms are tried on the trimmed text, so a pasted day with invisible blanks around it
    // still reads as a day.
    const DateEntry entry = parseDateEntry(url, today);
    if (entry.isRefusal())
        throw platform::Exception(entry.message.toStdString());
    // A day leaves the URL empty; any other kind that is not a refusal is taken as a URL as it
    // stands.
    if (entry.kind == DateEntryKind::Date)
        return FetchEntry{entry.date, {}};
    return FetchEntry{std::nullopt, url};
}

bool isWebAddress(const QString &url)
{
    // An overlong text is refused before QUrl parses it.
    if (url.size() > kLongestArgumentURL)
        return false;
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

FetchEntry readArgumentEntry(const QString &text, QDate today)
{
    // A day in no form is, for the argument, neither a day nor an address: the message names both.
    const bool unreadable = parseDateEntry(urlFromBox(text), today).kind == DateEntryKind::Unreadable;
    const FetchEntry entry = unreadable ? FetchEntry{} : readFetchEntry(text, today);
    // A day entry needs no further check; a URL entry must also be a web address.
    if (unreadable || (!entry.day && !isWebAddress(entry.url)))
        throw platform::Exception(
            QStringLiteral("Gün ya da adres okunamadı: %1 (örnek: 11.12.2026, bugün, dün, https://…)")
                .arg(quoted(text))
                .toStdString());
    return entry;
}

MissingBulletin whyMissing(QDate asked, bool hasNone, const QDateTime &now)
{
    // The weekend test comes first, so a Saturday counts as a weekend even when the archive said
    // it has none.
    if (!isWeekday(asked))
        return MissingBulletin::Weekend;
    // Both the bank's date and its clock come from `now` moved into the bank's zone, so the
    // comparisons below do not depend on the machine's zone.
    const QDateTime bankNow = now.toTimeZone(bankTimeZone());
    const QDate bankToday = bankNow.date();
    // kPublishMinute counts minutes since midnight; it is turned into milliseconds to compare with
    // the time of day.
    if (asked == bankToday && bankNow.time().msecsSinceStartOfDay() < kPublishMinute * 60 * 1000)
        return MissingBulletin::NotYetToday;
    // The archive's "none" for a day not yet over may only mean the bulletin is late.
    if (hasNone && asked < bankToday)
        return MissingBulletin::Holiday;
    return MissingBulletin::NotFound;
}

ShownBulletin shownAsked(const FetchRun::Outcome &outcome, const std::optional<DayWalk> &walk, const QDateTime &now)
{
    // By default the outcome's own bulletin is shown, with no asked day and nothing marked
    // missing.
    ShownBulletin shown{outcome.rates->bulletin, {}, false};
    // Only a dated run whose found day differs from the day it started on marks the asked day.
    if (walk && outcome.foundDay != walk->from) {
        shown.askedDay = walk->from;
        shown.missing = whyMissing(walk->from, outcome.fromHasNone, now);
    }
    return shown;
}

std::unique_ptr<FetchRun> runFor(const FetchEntry &entry, QDate today, FetchSettings settings)
{
    if (entry.day)
        return std::make_unique<FetchRun>(DayWalk{*entry.day, WalkDirection::Back, today, settings.archiveBase},
                                          std::move(settings));
    return std::make_unique<FetchRun>(entry.url.toStdString(), std::move(settings));
}
