/*
 * Builds a bulletin's archive address from its date: a folder for the year and month, and a file
 * named by day, month and year.
 */
#include "main/ratesaddress.h"

QString archiveURL(QDate date, const QString &base)
{
    if (!date.isValid())
        return {};
    const QString folder = base.endsWith(u'/') ? base : base + u'/';
    return QStringLiteral("%1%2/%3.xml").arg(folder, date.toString(u"yyyyMM"), date.toString(u"ddMMyyyy"));
}
