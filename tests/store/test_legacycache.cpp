// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "support/files.h"
#include "store/legacycache.h"
#include "rates/ratereader.h"

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

namespace {

const QDate kDay(2026, 9, 28);

// A document's bytes as they came: a NUL and a byte that is not UTF-8 must survive the round trip.
std::string documentOf(QDate date)
{
    std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?>\n<Tarih_Date Tarih=\""
                        + date.toString(u"dd.MM.yyyy").toStdString() + "\">\xDE";
    bytes += '\0';
    bytes += "</Tarih_Date>\n";
    return bytes;
}

using testsupport::readFile;
using testsupport::writeFile;

// Every entry in `folder` and below, with the contents of its files, so a test can tell that
// nothing in it changed.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        QString line = entry.fileName();
        if (entry.isSymLink()) {
            line += QLatin1String(" -> ");
            line += entry.symLinkTarget();
        } else if (entry.isDir()) {
            line += QLatin1String("/ {");
            line += snapshot(entry.filePath()).join(QLatin1String(", "));
            line += u'}';
        } else if (entry.isFile()) { // not a FIFO: reading one would block
            line += QLatin1String(" = ");
            line += QString::fromLatin1(readFile(entry.filePath()).toHex());
        }
        entries.append(line);
    }
    return entries;
}

class LegacyCacheTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    // The cache's folder lies in a folder of its own, so a test can see nothing around it changes.
    void put(QDate date, const std::string &bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(writeFile(pathIn(LegacyCache::fileNameOf(date)), QByteArray::fromStdString(bytes)));
    }
    QString root() const { return m_root.path(); }
    QString folder() const { return m_root.filePath(QStringLiteral("cache")); }
    QString pathIn(const QString &name) const { return QDir(folder()).filePath(name); }

    QTemporaryDir m_root;
};

TEST_F(LegacyCacheTest, ReadsEachDaysBytesAsTheyWereKeptNewestFirst)
{
    LegacyCache cache(folder());
    EXPECT_TRUE(cache.dates().empty()); // no folder yet
    EXPECT_EQ(cache.load(kDay), std::nullopt);

    put(kDay, documentOf(kDay));
    put(kDay.addDays(-3), documentOf(kDay.addDays(-3)));
    EXPECT_EQ(cache.dates(), std::vector<QDate>({kDay, kDay.addDays(-3)}));
    EXPECT_EQ(cache.load(kDay), documentOf(kDay));
    EXPECT_EQ(cache.load(kDay.addDays(-1)), std::nullopt);

    EXPECT_TRUE(cache.remove(kDay));
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("2026-09-28.xml"))));
    EXPECT_TRUE(cache.remove(kDay)); // nothing kept for the day: nothing to do
    EXPECT_EQ(cache.dates(), std::vector<QDate>{kDay.addDays(-3)});
}

TEST_F(LegacyCacheTest, DoesNotReadAFileTooLargeToBeABulletin)
{
    put(kDay, documentOf(kDay) + std::string(static_cast<std::size_t>(kMaxRatesBody), ' '));
    put(kDay.addDays(-1), std::string(static_cast<std::size_t>(kMaxRatesBody), ' '));
    LegacyCache cache(folder());
    EXPECT_EQ(cache.load(kDay), std::nullopt);
    EXPECT_EQ(cache.load(kDay.addDays(-1))->size(), static_cast<std::size_t>(kMaxRatesBody));
    EXPECT_EQ(cache.dates().size(), 2U); // still listed, so that it goes with the rest
}

TEST_F(LegacyCacheTest, LeavesNamesThatAreNotItsOwnAlone)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString target = QDir(root()).filePath(QStringLiteral("target.xml"));
    ASSERT_TRUE(writeFile(target, "outside the folder"));
    for (const char *name : {"notes.txt", "2026-13-01.xml", "2026-9-27.xml", "2026-09-27.xml.bak", "2026-09-27.XML",
                             "x2026-09-27.xml", ".2026-09-27.xml"})
        ASSERT_TRUE(writeFile(pathIn(QString::fromLatin1(name)), name));
    // A folder, a link and a FIFO under names of the cache's kind.
    ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("2026-09-29.xml/inside"))));
    ASSERT_TRUE(QFile::link(target, pathIn(QStringLiteral("2026-09-30.xml"))));
    ASSERT_EQ(mkfifo(QFile::encodeName(pathIn(QStringLiteral("2026-09-26.xml"))).constData(), 0600), 0);
    const QStringList before = snapshot(root());

    LegacyCache cache(folder());
    EXPECT_TRUE(cache.dates().empty());
    EXPECT_EQ(cache.load(QDate(2026, 9, 30)), std::nullopt); // not read through the link
    EXPECT_EQ(cache.load(QDate(2026, 9, 26)), std::nullopt); // nor from the FIFO, which would block
    EXPECT_EQ(cache.load(QDate(2026, 9, 29)), std::nullopt);
    EXPECT_TRUE(cache.remove(QDate(2026, 9, 29)));
    EXPECT_TRUE(cache.remove(QDate(2026, 9, 30)));
    EXPECT_TRUE(cache.remove(QDate(2026, 9, 26)));
    EXPECT_EQ(snapshot(root()), before);

    // No folder known: nothing is read from the working folder.
    ASSERT_TRUE(QDir::setCurrent(folder()));
    put(kDay, "kept");
    EXPECT_TRUE(LegacyCache(QString()).dates().empty());
    EXPECT_EQ(LegacyCache(QString()).load(kDay), std::nullopt);
    QDir::setCurrent(QDir::tempPath());
}

TEST(LegacyCacheFolder, IsTheApplicationsFolderInTheUsersCache)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    QCoreApplication::setApplicationName(QStringLiteral("Selvoran"));
    EXPECT_EQ(LegacyCache::defaultFolder(), home.filePath(QStringLiteral("Selvoran")));
    EXPECT_EQ(LegacyCache().folder(), home.filePath(QStringLiteral("Selvoran")));
}

} // namespace
