// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/bulletincache.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "main/atomicfile.h"
#include "main/ratereader.h"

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
    if (!date.isValid() || BulletinCache::fileNameOf(date) != name)
        return std::nullopt;
    return date;
}

// The store's one line about a bulletin it could not keep.
void warnNotKept(const QString &path, const QString &reason)
{
    qWarning().noquote() << QStringLiteral("Bülten saklanamadı: %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString BulletinCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

BulletinCache::BulletinCache(QString folder) : m_folder(std::move(folder)) {}

QString BulletinCache::fileNameOf(QDate date)
{
    return date.toString(u"yyyy-MM-dd") + kSuffix;
}

QString BulletinCache::pathOf(QDate date) const
{
    return QDir(m_folder).filePath(fileNameOf(date));
}

std::vector<QDate> BulletinCache::dates() const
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

bool BulletinCache::store(QDate date, std::string_view bytes)
{
    if (!date.isValid() || m_folder.isEmpty())
        return false;
    std::vector<QDate> kept = dates();
    const auto newer = std::count_if(kept.begin(), kept.end(), [date](QDate other) { return other > date; });
    if (newer >= kKeptCount)
        return false;

    const QString path = pathOf(date);
    if (!QDir().mkpath(m_folder)) {
        warnNotKept(path, QStringLiteral("klasör oluşturulamadı"));
        return false;
    }
    // A link under our name would have the write land wherever it leads.
    QFile link(path);
    if (QFileInfo(path).isSymLink() && !link.remove()) {
        warnNotKept(path, link.errorString());
        return false;
    }
    if (const std::error_code failed =
            writeFileAtomically(path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        warnNotKept(path, QString::fromLocal8Bit(failed.message()));
        return false;
    }

    if (std::find(kept.begin(), kept.end(), date) == kept.end())
        kept.insert(std::upper_bound(kept.begin(), kept.end(), date, std::greater<>()), date);
    // A file that will not go is left; the next store tries again.
    for (std::size_t i = kKeptCount; i < kept.size(); ++i)
        QFile::remove(pathOf(kept[i]));
    return true;
}

std::optional<std::string> BulletinCache::load(QDate date) const
{
    if (!date.isValid() || m_folder.isEmpty())
        return std::nullopt;
    const QString path = pathOf(date);
    if (!isKeptFile(QFileInfo(path)))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A huge (or sparse) file under a bulletin's name would cost its whole size in memory and
    // time: one over the cap is not read at all.
    const qint64 size = file.size();
    if (size > static_cast<qint64>(kMaxRatesBody)) {
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    // Never more than the size seen: a file that grows meanwhile is being written by someone else.
    const QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return std::nullopt;
    return bytes.toStdString();
}

std::optional<KeptBulletin> BulletinCache::newest() const
{
    for (QDate date : dates()) {
        if (std::optional<std::string> bytes = load(date))
            return KeptBulletin{date, std::move(*bytes)};
    }
    return std::nullopt;
}

bool BulletinCache::remove(QDate date)
{
    if (!date.isValid() || m_folder.isEmpty())
        return true;
    const QString path = pathOf(date);
    if (!isKeptFile(QFileInfo(path)))
        return true;
    return QFile::remove(path);
}
