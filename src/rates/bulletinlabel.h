// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the window's bottom row says about the bulletin shown.

#include <QDate>
#include <QString>

#include "rates/ratereader.h"

/// Why the day asked for has no bulletin of its own, as far as is known.
enum class MissingBulletin
{
    NotFound,      ///< a weekday the archive is not known to have none for: none came for it
    Weekend,       ///< a Saturday or a Sunday: the bank publishes nothing then
    Holiday,       ///< a weekday the bank's archive says has no bulletin
    NotYetToday,   ///< today, before the hour the bank publishes (kPublishMinute)
};

/// The bulletin the window shows, and how it came to be shown.
struct ShownBulletin
{
    RatesBulletin bulletin;
    /// The day asked for, when the bulletin shown is the nearest one to it (the day itself had
    /// none); null otherwise.
    QDate askedDay;
    /// Loaded from the kept bulletins: before the network has answered, or because it could not be
    /// reached.
    bool keptCopy = false;
    /// The bank's own bulletin, fetched from it (isBankAddress): its archive may be asked for the
    /// bulletin before it.
    bool fromBank = false;
    /// A kept copy that a fetch under way is bringing up to date.
    bool updating = false;
    /// Why askedDay has no bulletin; read only when askedDay is a day.
    MissingBulletin missing = MissingBulletin::NotFound;
};

/// "<date> (<number>)" for the bulletin a load recorded ("28.09.2026 (2026/182)"); the part
/// that is absent is left out, and a bulletin with neither gives the empty text.
QString bulletinName(const RatesBulletin &bulletin);

/// "Bülten: <date> (<number>)" for the bulletin a load recorded; the parts that are absent are
/// left out, and a bulletin with neither gives the empty text.
QString bulletinText(const RatesBulletin &bulletin);

/// bulletinText, then what the user must know about where it came from. When it stands in for the
/// day asked for, why that day has none: "Bülten: 25.09.2026 (2026/180) — 27.09.2026 hafta sonu",
/// "— 24.09.2026 tatil", "— bugünün bülteni 15:30'da", and "— 28.09.2026 bülteni bulunamadı" when
/// the reason is not known; "Bülten: 28.09.2026 (2026/182) — kayıtlı kopya" for a kept copy shown
/// while offline, "… — kayıtlı kopya, güncelleniyor…" while a fetch is bringing it up to date.
QString bulletinText(const ShownBulletin &shown);
