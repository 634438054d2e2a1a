// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Bulletin days as the user writes them and as a rates document gives them.

#include <optional>
#include <string_view>

#include <QDate>
#include <QString>
#include <QStringView>

/// What the URL box's text is, read as a bulletin day.
enum class DateEntryKind
{
    NotADate,      ///< in none of the date forms: the text is a URL and is fetched as it stands
    Date,          ///< a day whose bulletin can be asked for
    NoSuchDay,     ///< in a date form, but no such day exists (31.02.2026, 1.13.2026, 32 Aralık)
    Unreadable,    ///< meant as a day, but in none of the date forms (11,12,2026, 11122026, 11 Aralık 206)
    InFuture,      ///< a day after today: its bulletin is not out yet
    BeforeArchive, ///< a day before the archive's first year
};

/// The URL box's text read as a bulletin day. A refusal (NoSuchDay, InFuture, BeforeArchive)
/// carries the Turkish message to show; nothing is to be fetched for it.
struct DateEntry
{
    DateEntryKind kind = DateEntryKind::NotADate;
    QDate date;      ///< the day, for Date, InFuture and BeforeArchive; null otherwise
    QString message; ///< the refusal's message; empty for NotADate and Date

    bool isRefusal() const noexcept { return kind != DateEntryKind::NotADate && kind != DateEntryKind::Date; }
};

/// Reads what the user typed in the URL box. The date forms are GG.AA.YYYY and G.A.YYYY (day and
/// month of one or two digits, four-digit year), GG.AA.YY (a two-digit year is 2000 + YY),
/// GG/AA/YYYY, GG-AA-YYYY and YYYY-AA-GG (two-digit month and day), GG.AA and GG/AA, "11 Aralık
/// 2026" and "11 Aralık" (a month's Turkish name, any case: namedMonth), and the words of namedDay
/// ("bugün", "dün", a weekday's name), with blanks allowed around them. A form without its year
/// names this year's day, or last year's while this year's is still to come.
/// Arabic-Indic, Eastern Arabic-Indic and fullwidth digits (and the fullwidth '.' and '-') are read
/// as their ASCII forms, and bidirectional marks around or inside the day are dropped; a refusal's
/// message writes the day in ASCII digits.
/// A text in no form that was evidently meant as a day is Unreadable: digits with nothing but the
/// separators '.', '/', ',', '-' and blanks between them, or such words and numbers with a month's
/// name among them (isMonthWord; a weekday's name may be there too). Any other text, a URL holding
/// a date among them, is NotADate.
/// A text in a date form is refused when the day does not exist, is after `today` or is before
/// the archive's first year; otherwise it is Date.
DateEntry parseDateEntry(QStringView text, QDate today);

/// Whether the bulletin of `date` (a day picked or stepped to) can be asked for on `today`: Date,
/// or the InFuture or BeforeArchive refusal; NoSuchDay for an invalid date.
DateEntry checkBulletinDay(QDate date, QDate today);

/// The day as the bank and the user write it, "GG.AA.YYYY": 28.09.2026. Empty for an invalid date.
QString dateText(QDate date);

/// The day a rates document's Tarih attribute names ("28.09.2026"; G.A.YYYY is read too, with
/// blanks around); nothing when the text is not a day in that form.
std::optional<QDate> bulletinDate(std::string_view tarih);
