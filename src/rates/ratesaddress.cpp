// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rates/ratesaddress.h"

#include <QStringList>
#include <QUrl>

// Builds an archive address from a date, and checks that a fetched URL is https under the archive
// folder, on the same host and port.
QString archiveURL(QDate date, const QString &base)
{
    if (!date.isValid())
        return {};
    const QString folder = base.endsWith(u'/') ? base : base + u'/';
    return QStringLiteral("%1%2/%3.xml").arg(folder, date.toString(u"yyyyMM"), date.toString(u"ddMMyyyy"));
}

bool isBankAddress(std::string_view url, const QString &base)
{
    const QUrl address(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    const QUrl folder(base, QUrl::StrictMode);
    const auto https = [](const QUrl &u) { return u.isValid() && u.scheme() == u"https" && !u.host().isEmpty(); };
    if (!https(address) || !https(folder) || !address.userInfo().isEmpty())
        return false;
    // port(443) fills in the default, so an address that writes :443 matches one that leaves it
    // out.
    if (address.host() != folder.host() || address.port(443) != folder.port(443))
        return false;
    const QString path = address.path(QUrl::FullyDecoded);
    const QStringList segments = path.split(u'/');
    // The path is checked after decoding, so an escaped dot segment is caught as well.
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        return false;
    QString within = folder.path(QUrl::FullyDecoded);
    if (!within.endsWith(u'/'))
        within += u'/';
    // The folder's trailing '/' keeps a sibling such as /kurlarX/ out, and the size test turns
    // away the folder itself.
    return path.startsWith(within) && path.size() > within.size();
}
