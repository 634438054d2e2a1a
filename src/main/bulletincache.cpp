#include "main/bulletincache.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "main/atomicfile.h"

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

    if (!QDir().mkpath(m_folder))
        return false;
    const QString path = pathOf(date);
    // A link under our name would have the write land wherever it leads.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    if (!writeFileAtomically(path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return false;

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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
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
