// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/sql/database.h"
#include "support/permissionsbind.h"

using platform::sql::Database;
using platform::sql::Failure;
using platform::sql::Fault;
using platform::sql::Statement;
using platform::sql::Transaction;
namespace fs = std::filesystem;

namespace {

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "selvoran-sql-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // A test may have left the folder without write permission.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return m_path; }
    std::string file(const char *name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A database in WAL mode with a table of a few hundred rows (several pages), closed again.
void makeDatabase(const std::string &path)
{
    Database db(path, Database::Open::ReadWriteCreate);
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)");
    Transaction transaction(db);
    Statement insert = db.prepare("INSERT INTO t(k, v) VALUES(?, ?)");
    for (std::int64_t k = 0; k < 400; ++k) {
        insert.bind(1, k);
        insert.bind(2, std::string(100, 'v'));
        insert.step();
        insert.reset();
    }
    transaction.commit();
}

// The fault of running `call`, or nothing when it succeeds.
std::optional<Fault> faultOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Failure &failure) {
        return failure.fault();
    }
    return std::nullopt;
}

TEST(SqlDatabase, KeepsEveryValueExactlyAsBound)
{
    TempFolder folder;
    const std::string path = folder.file("values.db");
    const std::string bytes("a\0\xDE\xFF z", 6); // a zero byte and bytes that are not UTF-8
    const double values[] = {48.9008, 0.1, 1e-300, -0.0, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity()};
    {
        Database db(path, Database::Open::ReadWriteCreate);
        // r has no type affinity: a REAL column would keep -0.0 as the integer 0.
        db.exec("CREATE TABLE t(i INTEGER, r, s TEXT, n TEXT)");
        Statement insert = db.prepare("INSERT INTO t VALUES(?, ?, ?, ?)");
        for (double value : values) {
            insert.bind(1, std::numeric_limits<std::int64_t>::min());
            insert.bind(2, value);
            insert.bind(3, std::string_view(bytes));
            insert.bindNull(4);
            EXPECT_FALSE(insert.step());
            insert.reset();
        }
    }
    Database db(path, Database::Open::ReadWrite); // another connection, after the first closed
    Statement select = db.prepare("SELECT i, r, s, n FROM t ORDER BY rowid");
    for (double value : values) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.int64(0), std::numeric_limits<std::int64_t>::min());
        const double kept = select.real(1);
        EXPECT_EQ(std::memcmp(&value, &kept, sizeof value), 0) << value;
        EXPECT_EQ(select.text(2), bytes);
        EXPECT_TRUE(select.isNull(3));
        EXPECT_FALSE(select.isNull(2));
    }
    EXPECT_FALSE(select.step());
}

TEST(SqlDatabase, ATransactionIsWholeOrAbsent)
{
    TempFolder folder;
    const std::string path = folder.file("t.db");
    makeDatabase(path);
    Database db(path, Database::Open::ReadWrite);
    Database other(path, Database::Open::ReadWrite);
    const auto count = [](Database &d) { return d.queryText("SELECT count(*) FROM t"); };

    // Cut short by an exception: the rows inserted before it are gone.
    EXPECT_THROW(
        {
            Transaction transaction(db);
            db.exec("INSERT INTO t(v) VALUES('one')");
            db.exec("INSERT INTO t(k) VALUES(0)"); // the key is taken
            transaction.commit();
        },
        Failure);
    EXPECT_EQ(count(db), "400");
    EXPECT_EQ(count(other), "400");

    {
        Transaction transaction(db);
        db.exec("INSERT INTO t(v) VALUES('one'); INSERT INTO t(v) VALUES('two')");
        EXPECT_EQ(count(other), "400"); // not seen before the commit
        transaction.commit();
    }
    EXPECT_EQ(count(other), "402");

    db.setUserVersion(7);
    EXPECT_EQ(other.userVersion(), 7);
}

// Each kind of trouble the file can be in, as the first statement on it meets it.
struct FaultCase
{
    const char *name;
    std::function<void(const TempFolder &folder, const std::string &path)> prepare;
    Fault expected;
};

class SqlFaults : public testing::TestWithParam<FaultCase>
{
};

TEST_P(SqlFaults, AreNamedByTheirKind)
{
    const FaultCase &c = GetParam();
    TempFolder folder;
    const std::string path = folder.file("store.db");
    c.prepare(folder, path);
    testsupport::PermissionsBind permissions; // the read-only case must hold for root too
    ASSERT_TRUE(permissions.applied() || geteuid() != 0);
    const std::optional<Fault> fault = faultOf([&] {
        Database db(path, Database::Open::ReadWriteCreate);
        db.exec("PRAGMA journal_mode=WAL");
        Transaction transaction(db);
        db.exec("CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v TEXT)");
        db.exec("INSERT INTO t(v) VALUES('new')");
        db.queryText("SELECT count(*) FROM t WHERE v <> ''");
        transaction.commit();
    });
    EXPECT_EQ(fault, std::optional<Fault>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqlFaults,
    testing::Values(
        FaultCase{"Garbage",
                  [](const TempFolder &, const std::string &path) {
                      std::string garbage;
                      for (int i = 0; i < 20000; ++i)
                          garbage += static_cast<char>((i * 7919) % 251);
                      writeBytes(path, garbage);
                  },
                  Fault::Corrupt},
        FaultCase{"Truncated",
                  [](const TempFolder &, const std::string &path) {
                      makeDatabase(path);
                      {
                          Database db(path, Database::Open::ReadWrite);
                          db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
                      }
                      fs::resize_file(path, fs::file_size(path) / 2);
                  },
                  Fault::Corrupt},
        FaultCase{"ReadOnlyFolder",
                  [](const TempFolder &folder, const std::string &path) {
                      makeDatabase(path);
                      fs::permissions(path, fs::perms::owner_read);
                      fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
                  },
                  Fault::ReadOnly},
        FaultCase{"NoFolder",
                  [](const TempFolder &folder, const std::string &) { fs::remove_all(folder.path()); },
                  Fault::CannotOpen}),
    [](const testing::TestParamInfo<FaultCase> &param) { return std::string(param.param.name); });

// Opened for reading only, through a URI: a file whose name holds what a URI gives a meaning to
// ('?', '#', '%', a blank, a letter outside ASCII) is still the file named. Every write is
// refused, a missing file is not made, and, as on every connection, nothing in the schema is
// trusted.
TEST(SqlDatabase, OpensAFileOfAnyNameForReadingOnly)
{
    TempFolder folder;
    const std::string path = folder.file("a?b#c%41 d \xC3\xA9.db");
    makeDatabase(path);
    for (Database::Open mode : {Database::Open::ReadOnly, Database::Open::Immutable}) {
        Database db(path, mode);
        EXPECT_TRUE(db.readOnly());
        EXPECT_EQ(db.queryText("SELECT count(*) FROM t"), "400");
        EXPECT_EQ(faultOf([&] { db.exec("INSERT INTO t(v) VALUES('x')"); }), std::optional<Fault>(Fault::ReadOnly));
        EXPECT_EQ(db.queryText("PRAGMA trusted_schema"), "0");
    }
    Database writable(path, Database::Open::ReadWrite);
    EXPECT_FALSE(writable.readOnly());
    EXPECT_EQ(writable.queryText("PRAGMA trusted_schema"), "0");

    const std::string absent = folder.file("absent.db");
    EXPECT_EQ(faultOf([&] { Database db(absent, Database::Open::ReadOnly); }), std::optional<Fault>(Fault::CannotOpen));
    EXPECT_FALSE(fs::exists(absent));
}

TEST(SqlDatabase, WaitsForAnotherWritersLockAsLongAsAllowed)
{
    TempFolder folder;
    const std::string path = folder.file("busy.db");
    makeDatabase(path);
    Database holder(path, Database::Open::ReadWrite);
    std::optional<Transaction> held(std::in_place, holder);

    // A short timeout runs out while the lock is held.
    Database writer(path, Database::Open::ReadWrite);
    writer.setBusyTimeout(std::chrono::milliseconds(50));
    EXPECT_EQ(faultOf([&] { Transaction t(writer); }), std::optional<Fault>(Fault::Busy));

    // Readers are not held up by a writer in WAL mode.
    EXPECT_EQ(writer.queryText("SELECT count(*) FROM t"), "400");

    // A lock let go within the timeout is taken.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.reset();
    });
    writer.setBusyTimeout(std::chrono::hours(1));
    EXPECT_EQ(faultOf([&] {
                  Transaction t(writer);
                  writer.exec("INSERT INTO t(v) VALUES('after')");
                  t.commit();
              }),
              std::nullopt);
    release.join();

    // Giving up ends a wait at once, however long the timeout (the test would hang otherwise).
    held.emplace(holder);
    std::atomic<bool> giveUp{false};
    writer.setBusyTimeout(std::chrono::hours(1), &giveUp);
    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        giveUp = true;
    });
    EXPECT_EQ(faultOf([&] { Transaction t(writer); }), std::optional<Fault>(Fault::Busy));
    stop.join();
}

} // namespace
