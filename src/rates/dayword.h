// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Days the user names with a word instead of writing them.

#include <optional>

#include <QDate>
#include <QStringView>

/// The day `text` (already trimmed) names relative to `today`: "bugün" is today, "dün" the day
/// before. Any case is taken, with the Turkish pairs of i (İ/i, I/ı), and the letters composed or
/// not (a "ü" typed as "u" and a combining diaeresis). Nothing for any other text.
std::optional<QDate> namedDay(QStringView text, QDate today);
