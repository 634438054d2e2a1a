// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Days and months the user names with a word instead of writing them in digits. Words are taken in
// any case, with the Turkish pairs of i (İ/i, I/ı), and their letters composed or not (a "ü"
// typed as "u" and a combining diaeresis).

#include <optional>

#include <QDate>
#include <QStringView>

/// The day `text` (already trimmed) names relative to `today`: "bugün" is today, "dün" the day
/// before, and a weekday's name ("pazartesi" … "pazar") the latest such day, today included.
/// Nothing for any other text.
std::optional<QDate> namedDay(QStringView text, QDate today);

/// The month, 1 to 12, whose Turkish name `word` is ("ocak" … "aralık"); nothing for any other word.
std::optional<int> namedMonth(QStringView word);

/// Whether `word` is a month's or a weekday's name as namedMonth and namedDay read them, or one
/// of them written with plain Latin letters ("aralik", "NISAN", "carsamba"): a word that shows
/// the text around it was meant as a day.
bool isMonthWord(QStringView word);
bool isWeekdayWord(QStringView word);
