// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/legacycache.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "rates/ratereader.h"

namespace {

constexpr QLatin1StringView kSuffix(".xml");

// Only a regular file is a kept bulletin. A directory, a FIFO (reading one would block) or a
// symbolic link (it could lead out of the folder) under one of our names is not ours.
bool isKeptFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink();
}

// The day a file name in the folder stands for; nothing for a name that is not one of ours.
std::optional<QDate> dateOfName(const QString &name)
{
    if (name.size() != 10 + kSuffix.size() || !name.endsWith(kSuffix))
        return std::nullopt;
    const QDate date = QDate::fromString(name.left(10), u"yyyy-MM-dd");
    // The round trip turns away names QDate reads leniently.
    if (!date.isValid() || LegacyCache::fileNameOf(date) != name)
        return std::nullopt;
    return date;
}

} // namespace

QString LegacyCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

LegacyCache::LegacyCache(QString folder) : m_folder(std::move(folder)) {}

QString LegacyCache::fileNameOf(QDate date)
{
    return date.toString(u"yyyy-MM-dd") + kSuffix;
}

QString LegacyCache::pathOf(QDate date) const
{
    return QDir(m_folder).filePath(fileNameOf(date));
}

std::vector<QDate> LegacyCache::dates() const
{
    std::vector<QDate> kept;
    if (m_folder.isEmpty()) // QDir would take the working folder
        return kept;
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (const std::optional<QDate> date = dateOfName(entry.fileName()); date && isKeptFile(entry))
            kept.push_back(*date);
    }
    std::sort(kept.begin(), kept.end(), std::greater<>());
    return kept;
}

std::optional<std::string> LegacyCache::load(QDate date) const
{
    if (!date.isValid() || m_folder.isEmpty())
        return std::nullopt;
    const QString path = pathOf(date);
    if (!isKeptFile(QFileInfo(path)))
        return std::nullopt;
    QFile file(path);
    // A huge (or sparse) file under a bulletin's name would cost its whole size in memory and
    // time: one over the cap is not read at all.
    constexpr auto limit = static_cast<qint64>(kMaxRatesBody);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // The size is checked again on what arrives: the file may have grown since.
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    return bytes.toStdString();
}

bool LegacyCache::remove(QDate date)
{
    if (!date.isValid() || m_folder.isEmpty())
        return true;
    const QString path = pathOf(date);
    if (!isKeptFile(QFileInfo(path)))
        return true;
    return QFile::remove(path);
}
