#include "main/ratesaddress.h"

QString archiveURL(QDate date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1%2/%3.xml")
        .arg(QString::fromLatin1(kArchiveBaseURL), date.toString(u"yyyyMM"), date.toString(u"ddMMyyyy"));
}
