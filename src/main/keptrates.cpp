// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/keptrates.h"

#include <algorithm>
#include <utility>

#include "main/bulletindate.h"
#include "main/ratesaddress.h"
#include "platform/core/exception.h"

bool worthKeeping(const RatesDocument &rates)
{
    return !rates.rows.empty();
}

QDate latestKeptDay(QDate today)
{
    return today.addDays(1);
}

std::optional<QDate> keptDayOf(const RatesDocument &rates, const FetchedFrom &from, const QString &archiveBase,
                               QDate today)
{
    // An error page is no bulletin, and an empty document would stand in for the last rates when
    // the network is down.
    if (!worthKeeping(rates) || from.status < 200 || from.status > 299)
        return std::nullopt;
    // Whatever another server sends is shown, never kept: a kept bulletin answers its day later
    // on, as the bank's, without asking anyone.
    if (!isBankAddress(from.url, archiveBase))
        return std::nullopt;
    const std::optional<QDate> day = bulletinDate(rates.bulletin.tarih);
    if (!day || *day > latestKeptDay(today))
        return std::nullopt;
    if (from.day.isValid() && *day != from.day)
        return std::nullopt;
    return day;
}

bool keepBulletin(BulletinCache &cache, QDate day, std::string_view bytes, QDate today)
{
    for (QDate kept : cache.dates()) { // newest first
        if (kept <= latestKeptDay(today))
            break;
        cache.remove(kept);
    }
    return cache.store(day, bytes);
}

std::optional<KeptRates> keptRates(BulletinCache &cache, QDate day, const platform::text::FormatSettings &format,
                                   QDate today)
{
    std::optional<std::string> bytes = cache.load(day);
    if (!bytes)
        return std::nullopt;
    try {
        RatesDocument rates = ReadRates(*bytes, format);
        // A file is used only when it is what its name says: that day's bulletin, of a day that
        // may have one. Anything else under the name (put there by hand, say) goes.
        if (worthKeeping(rates) && day <= latestKeptDay(today) && bulletinDate(rates.bulletin.tarih) == day)
            return KeptRates{day, std::move(rates), std::move(*bytes)};
    } catch (const platform::Exception &e) {
        if (e.message() != kTransformError)
            throw;
    }
    cache.remove(day);
    return std::nullopt;
}

std::optional<KeptRates> newestKeptRates(BulletinCache &cache, const platform::text::FormatSettings &format,
                                         QDate today)
{
    for (QDate day : cache.dates()) {
        if (std::optional<KeptRates> kept = keptRates(cache, day, format, today))
            return kept;
    }
    return std::nullopt;
}

std::optional<KeptRates> nearestKeptRates(BulletinCache &cache, QDate day, WalkDirection direction,
                                          const platform::text::FormatSettings &format, QDate today)
{
    std::vector<QDate> days = cache.dates(); // newest first
    if (direction == WalkDirection::Forward)
        std::reverse(days.begin(), days.end());
    for (QDate kept : days) {
        const bool beyond = direction == WalkDirection::Back ? kept > day : kept < day;
        if (beyond)
            continue;
        if (std::optional<KeptRates> rates = keptRates(cache, kept, format, today))
            return rates;
    }
    return std::nullopt;
}
