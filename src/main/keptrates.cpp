#include "main/keptrates.h"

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
