#pragma once

// Kept bulletins read back as rates. Only bulletins with rates are kept, so a kept file that does
// not read as one (cut short, damaged, written by something else) is of no use: it is deleted on
// the way, without a word, and the caller goes on as if it had never been there.

#include <optional>
#include <string>

#include <QDate>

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

/// The kept bulletin of `day` read with `format`; nothing when none is kept or it does not read as
/// a rates document with rates, in which case its file is removed. Raises only what ReadRates
/// raises besides the transform message (running out of memory).
std::optional<KeptRates> keptRates(BulletinCache &cache, QDate day, const platform::text::FormatSettings &format);

/// The newest kept bulletin that reads (keptRates), older ones tried in turn; nothing when none does.
std::optional<KeptRates> newestKeptRates(BulletinCache &cache, const platform::text::FormatSettings &format);

/// The kept bulletin nearest to `day` that reads (keptRates), `day` itself included: going `Back`,
/// the newest one on or before it; going `Forward`, the oldest one on or after it. Nothing when
/// none does.
std::optional<KeptRates> nearestKeptRates(BulletinCache &cache, QDate day, WalkDirection direction,
                                          const platform::text::FormatSettings &format);
