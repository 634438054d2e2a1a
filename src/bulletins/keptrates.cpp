// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/keptrates.h"

#include <algorithm>
#include <utility>

#include "rates/bulletindate.h"
#include "rates/ratesaddress.h"

std::optional<QDate> keptDayOf(const RatesDocument &rates, const FetchedFrom &from, const QString &archiveBase,
                               QDate today)
{
    // An error page is no bulletin.
    if (from.status < 200 || from.status > 299)
        return std::nullopt;
    // Whatever another server sends is shown, never kept: a kept bulletin answers its day later
    // on, as the bank's, without asking anyone.
    if (!isBankAddress(from.url, archiveBase))
        return std::nullopt;
    // An empty document would stand in for the last rates when the network is down; a dated fetch
    // keeps only the day asked for.
    const std::optional<QDate> day = bulletinDate(rates.bulletin.tarih);
    if (!day || !BulletinStore::mayKeep(from.day.isValid() ? from.day : *day, rates, today))
        return std::nullopt;
    return day;
}

void keepFetched(BulletinKeeper &keeper, RatesDocument rates, const FetchedFrom &from, const QString &archiveBase)
{
    if (const std::optional<QDate> day = keptDayOf(rates, from, archiveBase, QDate::currentDate()))
        keeper.keep(*day, std::move(rates));
}

std::optional<KeptRates> keptRates(BulletinStore &store, QDate day, QDate today)
{
    if (!day.isValid() || day > latestKeptDay(today))
        return std::nullopt;
    std::optional<RatesDocument> rates = store.load(day);
    if (!rates || !worthKeeping(*rates))
        return std::nullopt;
    return KeptRates{day, std::move(*rates)};
}

std::optional<KeptRates> newestKeptRates(BulletinStore &store, QDate today)
{
    const QDate newest = store.newestDay(latestKeptDay(today));
    return newest.isValid() ? keptRates(store, newest, today) : std::nullopt;
}

std::optional<KeptRates> nearestKeptRates(BulletinStore &store, QDate day, WalkDirection direction, QDate today)
{
    const QDate latest = latestKeptDay(today);
    const QDate nearest = direction == WalkDirection::Back ? store.newestDay(std::min(day, latest))
                                                           : store.oldestDay(day, latest);
    return nearest.isValid() ? keptRates(store, nearest, today) : std::nullopt;
}
