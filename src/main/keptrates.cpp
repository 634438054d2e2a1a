#include "main/keptrates.h"

#include <algorithm>
#include <utility>

#include "platform/core/exception.h"

bool worthKeeping(const RatesDocument &rates)
{
    return !rates.rows.empty();
}

std::optional<KeptRates> keptRates(BulletinCache &cache, QDate day, const platform::text::FormatSettings &format)
{
    std::optional<std::string> bytes = cache.load(day);
    if (!bytes)
        return std::nullopt;
    try {
        RatesDocument rates = ReadRates(*bytes, format);
        if (worthKeeping(rates))
            return KeptRates{day, std::move(rates), std::move(*bytes)};
    } catch (const platform::Exception &e) {
        if (e.message() != kTransformError)
            throw;
    }
    cache.remove(day);
    return std::nullopt;
}

std::optional<KeptRates> newestKeptRates(BulletinCache &cache, const platform::text::FormatSettings &format)
{
    for (QDate day : cache.dates()) {
        if (std::optional<KeptRates> kept = keptRates(cache, day, format))
            return kept;
    }
    return std::nullopt;
}

std::optional<KeptRates> nearestKeptRates(BulletinCache &cache, QDate day, WalkDirection direction,
                                          const platform::text::FormatSettings &format)
{
    std::vector<QDate> days = cache.dates(); // newest first
    if (direction == WalkDirection::Forward)
        std::reverse(days.begin(), days.end());
    for (QDate kept : days) {
        const bool beyond = direction == WalkDirection::Back ? kept > day : kept < day;
        if (beyond)
            continue;
        if (std::optional<KeptRates> rates = keptRates(cache, kept, format))
            return rates;
    }
    return std::nullopt;
}
