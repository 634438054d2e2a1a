// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Which fetched bulletins are kept, and kept bulletins read back as rates. Only the bank's own
// bulletins with rates are kept, each under its own day and never one of a day not yet come; what
// the store holds is read back only for such a day.

#include <optional>
#include <string_view>

#include <QDate>
#include <QString>

#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/bulletinwalk.h"
#include "rates/ratereader.h"

/// The rates of a kept bulletin.
struct KeptRates
{
    QDate day;
    RatesDocument rates;
};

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

/// Hands `rates` to `keeper` under their day when keptDayOf (today) says they are kept.
void keepFetched(BulletinKeeper &keeper, RatesDocument rates, const FetchedFrom &from, const QString &archiveBase);

/// The kept bulletin of `day`; nothing when none is kept, it cannot be read, it holds no rates, or
/// `day` is after latestKeptDay(today).
std::optional<KeptRates> keptRates(BulletinStore &store, QDate day, QDate today = QDate::currentDate());

/// The newest kept bulletin of a day no later than latestKeptDay(today); nothing when none can be
/// read.
std::optional<KeptRates> newestKeptRates(BulletinStore &store, QDate today = QDate::currentDate());

/// The kept bulletin nearest to `day`, `day` itself included: going `Back`, the newest one on or
/// before it; going `Forward`, the oldest one on or after it; never one of a day after
/// latestKeptDay(today). Nothing when none can be read.
std::optional<KeptRates> nearestKeptRates(BulletinStore &store, QDate day, WalkDirection direction,
                                          QDate today = QDate::currentDate());
