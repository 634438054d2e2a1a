#include "main/keptrates.h"

#include <utility>

std::optional<KeptRates> keptRates(BulletinStore &store, QDate day)
{
    std::optional<RatesDocument> rates = store.load(day);
    if (!rates || !worthKeeping(*rates))
        return std::nullopt;
    return KeptRates{day, std::move(*rates)};
}

std::optional<KeptRates> newestKeptRates(BulletinStore &store)
{
    const QDate newest = store.newestDay();
    return newest.isValid() ? keptRates(store, newest) : std::nullopt;
}
