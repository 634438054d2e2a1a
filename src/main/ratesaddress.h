#pragma once

// The bank's addresses, all in one place: the daily document the window starts with and the
// archive that holds every bulletin day's document.

#include <QDate>
#include <QString>

/// The URL the URL box holds when the window is created: the bank's daily rates document, over
/// TLS, so that nobody on the way can answer the first request with rates of their own.
inline constexpr char kInitialURL[] = "https://www.tcmb.gov.tr/kurlar/today.xml";

/// The folder of the bank's archive; a bulletin day's document lies at YYYYMM/GGAAYYYY.xml under it.
inline constexpr char kArchiveBaseURL[] = "https://www.tcmb.gov.tr/kurlar/";

/// The first year the archive holds.
inline constexpr int kArchiveFirstYear = 1996;

/// The archive's address of the bulletin of `date`, e.g.
/// https://www.tcmb.gov.tr/kurlar/202609/28092026.xml for 28.09.2026; empty for an invalid date.
/// `base` is the archive's folder (a '/' is added when it does not end in one): the bank's, or a
/// stand-in for it that answers the same paths.
QString archiveURL(QDate date, const QString &base = QString::fromLatin1(kArchiveBaseURL));
