// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Which fetched bulletins are kept, and kept bulletins read back as rates. Only the bank's own
// bulletins with rates are kept, each under its own day, so a kept file that does not read as one
// (cut short, damaged, too large, written by something else, or under another day's name or a day
// not yet come) is of no use: it is deleted on the way, without a word, and the caller goes on as
// if it had never been there.

#include <optional>
#include <string>
#include <string_view>

#include <QDate>
#include <QString>

#include "main/bulletincache.h"
#include "main/bulletinwalk.h"
#include "main/ratereader.h"
#include "platform/text/formatsettings.h"

/// The rates of a kept bulletin, and its bytes as they were kept.
struct KeptRates
{
    QDate day;
    RatesDocument rates;
    std::string bytes;
};

/// Whether `rates`, read from a bulletin, is worth keeping: it carries at least one rate.
bool worthKeeping(const RatesDocument &rates);

/// The latest day a kept bulletin may carry on `today`: tomorrow, so that a clock a little behind
/// the bank's still keeps its newest bulletin. A later day is no bulletin the bank has published.
QDate latestKeptDay(QDate today);

/// Where a fetched rates document came from, for keptDayOf.
struct FetchedFrom
{
    int status = 0;       ///< the final response's HTTP status
    std::string_view url; ///< the URL the final response came from, after any redirects
    /// A dated fetch: the day whose archive document was asked for (the day asked, or the one a
    /// walk reached); null for a fetch of a URL.
    QDate day;
};

/// The day a fetched document is kept under; nothing when it is not kept. It is kept when it has
/// rates (worthKeeping), came with a 2xx status over https from the bank (isBankAddress with
/// `archiveBase`, the bank's archive folder or a stand-in for it), carries a day (its Tarih) no
/// later than latestKeptDay(today), and, for a dated fetch, that day is the one asked for.
std::optional<QDate> keptDayOf(const RatesDocument &rates, const FetchedFrom &from, const QString &archiveBase,
                               QDate today);

/// Keeps `bytes` as the bulletin of `day` (BulletinCache::store), after letting go of kept files
/// named after a day later than latestKeptDay(today): no bulletin of the bank's, they would count
/// among the newest kept and push real ones out. Returns whether the bulletin is kept now.
bool keepBulletin(BulletinCache &cache, QDate day, std::string_view bytes, QDate today);

/// The kept bulletin of `day` read with `format`; nothing when none is kept or it does not read as
/// a rates document with rates of that very day, or `day` is after latestKeptDay(today), in which
/// case its file is removed. Raises only what ReadRates raises besides the transform message
/// (running out of memory).
std::optional<KeptRates> keptRates(BulletinCache &cache, QDate day, const platform::text::FormatSettings &format,
                                   QDate today = QDate::currentDate());

/// The newest kept bulletin that reads (keptRates), older ones tried in turn; nothing when none does.
std::optional<KeptRates> newestKeptRates(BulletinCache &cache, const platform::text::FormatSettings &format,
                                         QDate today = QDate::currentDate());

/// The kept bulletin nearest to `day` that reads (keptRates), `day` itself included: going `Back`,
/// the newest one on or before it; going `Forward`, the oldest one on or after it. Nothing when
/// none does.
std::optional<KeptRates> nearestKeptRates(BulletinCache &cache, QDate day, WalkDirection direction,
                                          const platform::text::FormatSettings &format,
                                          QDate today = QDate::currentDate());
