// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The bank's addresses, all in one place: the daily document the window starts with and the
// archive that holds every bulletin day's document.

#include <string_view>

#include <QDate>
#include <QString>

/// The URL the URL box holds when the window is created: the bank's daily rates document, over
/// TLS, so that nobody on the way can answer the first request with rates of their own.
inline constexpr char kInitialURL[] = "https://www.tcmb.gov.tr/kurlar/today.xml";

/// The folder of the bank's archive; a bulletin day's document lies at YYYYMM/GGAAYYYY.xml under it.
inline constexpr char kArchiveBaseURL[] = "https://www.tcmb.gov.tr/kurlar/";

/// The first year the archive holds.
inline constexpr int kArchiveFirstYear = 1996;

/// The first day the archive may hold: 1 January of kArchiveFirstYear.
inline QDate archiveFirstDay()
{
    return QDate(kArchiveFirstYear, 1, 1);
}

/// Whether `day` is a weekday, Monday to Friday: the bank publishes no bulletin on the others.
inline bool isWeekday(QDate day)
{
    return day.dayOfWeek() <= Qt::Friday;
}

/// The minute of a weekday, after midnight in Turkey's time (Europe/Istanbul), when the bank
/// publishes that day's bulletin: 15:30.
inline constexpr int kPublishMinute = 15 * 60 + 30;

/// The archive's address of the bulletin of `date`, e.g.
/// https://www.tcmb.gov.tr/kurlar/202609/28092026.xml for 28.09.2026; empty for an invalid date.
/// `base` is the archive's folder (a '/' is added when it does not end in one): the bank's, or a
/// stand-in for it that answers the same paths.
QString archiveURL(QDate date, const QString &base = QString::fromLatin1(kArchiveBaseURL));

/// Whether `url`, the address a document finally came from (after any redirects), is the bank's:
/// https, on the host and port of `base` (the archive's folder: the bank's, or a stand-in for it),
/// and under that folder, where the daily document and every bulletin day's document lie. Only
/// such documents are the bank's bulletins; one from anywhere else, over http or through a
/// redirect away from the bank, is not. False for a `base` that is no https URL, and for a path
/// with "." or ".." segments, which could lead out of the folder.
bool isBankAddress(std::string_view url, const QString &base = QString::fromLatin1(kArchiveBaseURL));
