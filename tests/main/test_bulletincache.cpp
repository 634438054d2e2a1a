// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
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
#include <QtGlobal>

#include "main/bulletincache.h"
#include "main/ratereader.h"
#include "filesizelimit.h"
#include "fullfilesystem.h"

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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

class BulletinCacheTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    // The cache's folder lies in a folder of its own, so a test can see nothing around it changes.
    QString root() const { return m_root.path(); }
    QString folder() const { return m_root.filePath(QStringLiteral("cache")); }
    QString pathIn(const QString &name) const { return QDir(folder()).filePath(name); }

    QTemporaryDir m_root;
};

TEST_F(BulletinCacheTest, KeepsEachDaysBytesAsTheyCameInAFileNamedAfterTheDay)
{
    BulletinCache cache(folder());
    EXPECT_EQ(cache.load(kDay), std::nullopt);

    ASSERT_TRUE(cache.store(kDay, documentOf(kDay)));
    ASSERT_TRUE(cache.store(kDay.addDays(-3), documentOf(kDay.addDays(-3))));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("2026-09-25.xml"), QStringLiteral("2026-09-28.xml")}));
    EXPECT_EQ(cache.load(kDay), documentOf(kDay));
    EXPECT_EQ(cache.load(kDay.addDays(-1)), std::nullopt);

    // Another cache over the same folder (the next run of the program) finds them; storing a day
    // again replaces its bytes.
    BulletinCache again(folder());
    EXPECT_EQ(again.dates(), std::vector<QDate>({kDay, kDay.addDays(-3)}));
    ASSERT_TRUE(again.store(kDay, "replaced"));
    EXPECT_EQ(cache.load(kDay), "replaced");
}

TEST_F(BulletinCacheTest, KeepsTheSixtyNewestDaysWhateverTheOrderTheyCameIn)
{
    // A file of the cache's kind next to its folder must survive the pruning.
    const QString outside = QDir(root()).filePath(QStringLiteral("2000-01-01.xml"));
    ASSERT_TRUE(writeFile(outside, "outside"));

    std::vector<QDate> days;
    for (int i = 0; i < 70; ++i)
        days.push_back(kDay.addDays(-i));
    std::shuffle(days.begin(), days.end(), std::mt19937(7));

    BulletinCache cache(folder());
    for (QDate day : days)
        cache.store(day, documentOf(day)); // the older ones may be turned away as they come

    std::vector<QDate> newest;
    for (int i = 0; i < BulletinCache::kKeptCount; ++i)
        newest.push_back(kDay.addDays(-i));
    EXPECT_EQ(cache.dates(), newest);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), BulletinCache::kKeptCount);
    EXPECT_EQ(cache.load(newest.back()), documentOf(newest.back()));
    EXPECT_EQ(cache.load(newest.back().addDays(-1)), std::nullopt);

    // A day older than all sixty kept is not written; a newer one pushes the oldest out.
    const QDate old = newest.back().addDays(-5);
    EXPECT_FALSE(cache.store(old, documentOf(old)));
    EXPECT_FALSE(QFileInfo::exists(pathIn(BulletinCache::fileNameOf(old))));
    ASSERT_TRUE(cache.store(kDay.addDays(1), documentOf(kDay.addDays(1))));
    EXPECT_EQ(cache.dates().front(), kDay.addDays(1));
    EXPECT_EQ(cache.dates().size(), std::size_t{BulletinCache::kKeptCount});
    EXPECT_EQ(cache.load(newest.back()), std::nullopt);

    EXPECT_EQ(readFile(outside), "outside");
}

TEST_F(BulletinCacheTest, NewestIsTheLatestDayThatIsStillKept)
{
    BulletinCache cache(folder());
    EXPECT_FALSE(cache.newest());

    for (QDate day : {kDay.addDays(-7), kDay, kDay.addDays(-1)})
        ASSERT_TRUE(cache.store(day, documentOf(day)));
    std::optional<KeptBulletin> newest = cache.newest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->date, kDay);
    EXPECT_EQ(newest->bytes, documentOf(kDay));

    // A kept file that did not load is let go; the one before it is the newest then.
    EXPECT_TRUE(cache.remove(kDay));
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("2026-09-28.xml"))));
    EXPECT_EQ(cache.load(kDay), std::nullopt);
    EXPECT_TRUE(cache.remove(kDay)); // nothing kept for the day: nothing to do
    newest = cache.newest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->date, kDay.addDays(-1));
}

TEST_F(BulletinCacheTest, LeavesNamesThatAreNotItsOwnAlone)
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
    const QStringList foreign = snapshot(folder());

    BulletinCache cache(folder());
    EXPECT_TRUE(cache.dates().empty());
    EXPECT_FALSE(cache.newest());
    EXPECT_EQ(cache.load(QDate(2026, 9, 30)), std::nullopt); // not read through the link
    EXPECT_EQ(cache.load(QDate(2026, 9, 26)), std::nullopt); // nor from the FIFO, which would block
    EXPECT_EQ(cache.load(QDate(2026, 9, 29)), std::nullopt);
    EXPECT_TRUE(cache.remove(QDate(2026, 9, 29)));
    EXPECT_TRUE(cache.remove(QDate(2026, 9, 30)));
    EXPECT_EQ(snapshot(root()), before);

    // Sixty-one bulletins of its own make the cache let one go: never one of the others.
    for (int i = 0; i <= BulletinCache::kKeptCount; ++i)
        cache.store(QDate(2026, 7, 1).addDays(-i), "kept");
    EXPECT_EQ(cache.dates().size(), std::size_t{BulletinCache::kKeptCount});
    const QStringList after = snapshot(folder());
    for (const QString &entry : foreign)
        EXPECT_TRUE(after.contains(entry)) << entry.toStdString();

    // Storing the link's day replaces the link with a file; what it led to stays as it was.
    ASSERT_TRUE(cache.store(QDate(2026, 9, 30), "kept"));
    EXPECT_FALSE(QFileInfo(pathIn(QStringLiteral("2026-09-30.xml"))).isSymLink());
    EXPECT_EQ(cache.load(QDate(2026, 9, 30)), "kept");
    EXPECT_EQ(readFile(target), "outside the folder");
}

struct FailedStoreCase
{
    const char *name;
    // Prepares the trouble; returns whether it could.
    std::function<bool(const QString &folder)> prepare;
    // Stores kDay's bulletin with the trouble in place.
    std::function<bool(BulletinCache &cache, const std::string &bytes)> store;
};

std::ostream &operator<<(std::ostream &os, const FailedStoreCase &c)
{
    return os << c.name;
}

class FailedStore : public BulletinCacheTest, public testing::WithParamInterface<FailedStoreCase>
{
};

bool plainStore(BulletinCache &cache, const std::string &bytes)
{
    return cache.store(kDay, bytes);
}

TEST_P(FailedStore, ReportsItAndLeavesNoPartOfTheFileAndEverythingElseAsItWas)
{
    const FailedStoreCase &c = GetParam();
    ASSERT_TRUE(c.prepare(folder()));
    const QStringList before = snapshot(root());
    const std::optional<std::string> keptBefore = BulletinCache(folder()).load(kDay);

    BulletinCache cache(folder());
    // Large enough that a short write would show.
    const std::string bytes = documentOf(kDay) + std::string(256 * 1024, 'x');
    EXPECT_FALSE(c.store(cache, bytes));

    // No partial file, no temporary file, no earlier copy lost.
    EXPECT_EQ(snapshot(root()), before);
    EXPECT_EQ(cache.load(kDay), keptBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, FailedStore,
    testing::Values(
        // The disk fills up while the file is written over an earlier copy of the day.
        FailedStoreCase{"DiskFull",
                        [](const QString &folder) {
                            return BulletinCache(folder).store(kDay, documentOf(kDay))
                                   && BulletinCache(folder).store(kDay.addDays(-1), documentOf(kDay.addDays(-1)));
                        },
                        [](BulletinCache &cache, const std::string &bytes) {
                            const FileSizeLimit limit(64 * 1024);
                            if (!limit.applied()) {
                                ADD_FAILURE() << "could not lower the file size limit";
                                return true;
                            }
                            return cache.store(kDay, bytes);
                        }},
        // A folder stands where the day's file should go.
        FailedStoreCase{"FolderInTheWay",
                        [](const QString &folder) {
                            return QDir().mkpath(QDir(folder).filePath(QStringLiteral("2026-09-28.xml/inside")));
                        },
                        plainStore},
        // The cache's folder cannot be made: a file has its name.
        FailedStoreCase{"FolderIsAFile", [](const QString &folder) { return writeFile(folder, "a file"); },
                        plainStore},
        // The folder lies below a file.
        FailedStoreCase{"FolderBelowAFile",
                        [](const QString &folder) { return writeFile(folder, "a file"); },
                        [](BulletinCache &cache, const std::string &bytes) {
                            return BulletinCache(QDir(cache.folder()).filePath(QStringLiteral("sub"))).store(kDay, bytes);
                        }},
        // No cache folder is known: nothing may land in the working folder.
        FailedStoreCase{"NoFolder",
                        [](const QString &folder) { return QDir().mkpath(folder) && QDir::setCurrent(folder); },
                        [](BulletinCache &, const std::string &bytes) {
                            BulletinCache none{QString()};
                            const bool stored = none.store(kDay, bytes);
                            QDir::setCurrent(QDir::tempPath());
                            return stored || !none.dates().empty();
                        }}),
    [](const testing::TestParamInfo<FailedStoreCase> &param) { return std::string(param.param.name); });

// The lines the code under test logged while one lives.
class LoggedLines
{
public:
    LoggedLines() { s_lines = &m_lines; m_previous = qInstallMessageHandler(record); }
    ~LoggedLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    LoggedLines(const LoggedLines &) = delete;
    LoggedLines &operator=(const LoggedLines &) = delete;
    const QStringList &lines() const { return m_lines; }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (s_lines)
            s_lines->append(text);
    }
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

struct FullDiskCase
{
    const char *name;
    bool earlier;      // a complete bulletin of the day is kept already
    std::size_t size;  // bytes of the new one
};

std::ostream &operator<<(std::ostream &os, const FullDiskCase &c)
{
    return os << c.name;
}

class StoreOnAFullDisk : public testing::TestWithParam<FullDiskCase>
{
};

// On a real full file system a bulletin is not kept, whatever its size: the store says so, leaves
// one line naming the file and the reason, and the copy kept before stays whole.
TEST_P(StoreOnAFullDisk, KeepsNothingAndLeavesTheEarlierCopyWhole)
{
    const FullDiskCase &c = GetParam();
    const FullFileSystem disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.skipReason();
    }
    BulletinCache cache(disk.path());
    const std::string earlier = documentOf(kDay) + std::string(6000, 'e');
    if (c.earlier) {
        ASSERT_TRUE(cache.store(kDay, earlier));
    }
    ASSERT_TRUE(disk.fill());
    const QStringList before = snapshot(disk.path());

    const LoggedLines log;
    EXPECT_FALSE(cache.store(kDay, documentOf(kDay) + std::string(c.size, 'n')));
    EXPECT_EQ(cache.load(kDay), c.earlier ? std::optional(earlier) : std::nullopt);
    EXPECT_EQ(snapshot(disk.path()), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Bülten saklanamadı: %1: ").arg(disk.filePath(BulletinCache::fileNameOf(kDay)))))
        << log.lines()[0].toStdString();

    // With room again the same bulletin is kept.
    ASSERT_TRUE(disk.drain());
    EXPECT_TRUE(cache.store(kDay, documentOf(kDay) + std::string(c.size, 'n')));
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoreOnAFullDisk,
                         testing::Values(FullDiskCase{"SmallOverAnEarlierCopy", true, 100},
                                         FullDiskCase{"LargeOverAnEarlierCopy", true, 40 * 1024},
                                         FullDiskCase{"SmallAndNew", false, 100}),
                         [](const testing::TestParamInfo<FullDiskCase> &param) { return std::string(param.param.name); });

// A kept file larger than any rates document is not read, however it came to be that size: it is
// removed, as a file that does not load is. Up to the cap it reads as it is.
TEST_F(BulletinCacheTest, ReadsNoFileOverTheCapAndRemovesIt)
{
    const auto cap = static_cast<qint64>(kMaxRatesBody);
    struct Case
    {
        const char *name;
        std::string start; // the file's first bytes
        qint64 size;       // its size: the rest is a hole, read as zeros
        bool read;
    } const cases[] = {
        {"a document up to the cap", documentOf(kDay), cap, true},
        {"a document one byte over", documentOf(kDay), cap + 1, false},
        {"a document followed by a gigabyte of zeros", documentOf(kDay), qint64{1} << 30, false},
        {"a gigabyte of nothing", std::string(), qint64{1} << 30, false},
    };
    BulletinCache cache(folder());
    for (const Case &c : cases) {
        ASSERT_TRUE(cache.store(kDay, c.start)) << c.name;
        ASSERT_TRUE(QFile::resize(pathIn(BulletinCache::fileNameOf(kDay)), c.size)) << c.name;
        const std::optional<std::string> bytes = cache.load(kDay);
        if (c.read) {
            ASSERT_TRUE(bytes) << c.name;
            EXPECT_EQ(bytes->size(), static_cast<std::size_t>(c.size)) << c.name;
            EXPECT_EQ(bytes->substr(0, c.start.size()), c.start) << c.name;
        } else {
            EXPECT_EQ(bytes, std::nullopt) << c.name;
            EXPECT_FALSE(QFileInfo::exists(pathIn(BulletinCache::fileNameOf(kDay)))) << c.name;
        }
    }
}

TEST(BulletinCacheFolder, IsTheApplicationsFolderInTheUsersCache)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    QCoreApplication::setApplicationName(QStringLiteral("Selvoran"));
    EXPECT_EQ(BulletinCache::defaultFolder(), home.filePath(QStringLiteral("Selvoran")));
    EXPECT_EQ(BulletinCache().folder(), home.filePath(QStringLiteral("Selvoran")));
}

} // namespace
