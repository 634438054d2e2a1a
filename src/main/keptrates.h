#pragma once

// Kept bulletins read back as rates.

#include <optional>

#include <QDate>

#include "main/bulletinstore.h"
#include "main/ratereader.h"

/// The rates of a kept bulletin.
struct KeptRates
{
    QDate day;
    RatesDocument rates;
};

/// The kept bulletin of `day`; nothing when none is kept, it cannot be read, or it holds no rates.
std::optional<KeptRates> keptRates(BulletinStore &store, QDate day);

/// The newest kept bulletin; nothing when none can be read.
std::optional<KeptRates> newestKeptRates(BulletinStore &store);
