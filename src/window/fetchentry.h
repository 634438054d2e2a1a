// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the user asks to be fetched, as the window's URL box and the program's argument give it:
// a URL, or a bulletin day whose walk goes back to the nearest bulletin.

#include <memory>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "bulletins/fetchrun.h"
#include "rates/bulletinlabel.h"

/// The message for an empty URL box (or an empty argument).
inline constexpr char kEmptyURLError[] = "URL boş olamaz!";

/// The URL box's text as a URL to fetch: blanks at both ends dropped, the invisible ones a copy
/// from a web page brings (no-break and zero-width spaces, word joiners, a byte-order mark)
/// included.
QString urlFromBox(const QString &text);

/// What a text asks to be fetched.
struct FetchEntry
{
    std::optional<QDate> day; ///< the day whose bulletin is asked for; none for a URL
    QString url;              ///< the URL (urlFromBox of the text), for a text that is no day
};

/// Reads `text`, the URL box's text or the program's argument: a day in one of the date forms
/// (parseDateEntry on `today`), or else a URL. A text of blanks alone is no empty text: it is read
/// as an empty URL, whose run ends in the connection message, sending nothing. Raises
/// platform::Exception with the Turkish message when `text` is empty (kEmptyURLError) or names a
/// day that is refused (no such day, in the future, before the archive).
FetchEntry readFetchEntry(const QString &text, QDate today);

/// The longest URL the program's argument may be: far above any address of the bank's, and
/// short enough that a message quoting it stays readable.
inline constexpr qsizetype kLongestArgumentURL = 4096;

/// Whether `url` is an address the program can fetch as it stands: http or https, with a host,
/// well formed, and no longer than kLongestArgumentURL.
bool isWebAddress(const QString &url);

/// readFetchEntry for the program's argument, which nobody sees being typed: a text that is
/// neither a day form nor a web address (isWebAddress) is refused too, with a Turkish message
/// naming it (shortened, without control characters) and the forms that are read; so is a day
/// the window calls unreadable (DateEntryKind::Unreadable), which is neither.
FetchEntry readArgumentEntry(const QString &text, QDate today);

/// Why `asked`, the first day of a dated run that brought another day's bulletin, has none of its
/// own, at `now` (in any zone): a Saturday or a Sunday is a weekend; today in the bank's zone
/// (Europe/Istanbul), before the hour it publishes, is not yet out; a day the store or the archive
/// said has none (FetchRun::Outcome::fromHasNone) is a holiday once it is over in the bank's zone;
/// anything else is not known.
MissingBulletin whyMissing(QDate asked, bool hasNone, const QDateTime &now);

/// The bulletin a run of the user's brought (outcome.rates, which it must hold), as shown: for a
/// dated run whose bulletin is of another day than the day asked, that day and why it has
/// none (whyMissing at `now`).
ShownBulletin shownAsked(const FetchRun::Outcome &outcome, const std::optional<DayWalk> &walk, const QDateTime &now);

/// A run (not started) for `entry`: for a day, a dated run walking back from it to the nearest
/// bulletin in the archive at `settings.archiveBase`, never past `today`; for a URL, a run of it.
std::unique_ptr<FetchRun> runFor(const FetchEntry &entry, QDate today, FetchSettings settings);
