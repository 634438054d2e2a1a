// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/storeschema.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/sql/database.h"

using platform::sql::Database;
using platform::sql::Statement;

namespace {

// The steps that bring a store from one schema version to the next: kSteps[v] takes version v to
// v + 1. A new version adds a step; the steps already here never change, for the look compares a
// file's schema with what they make, statement text for statement text.
constexpr std::array<const char *, kStoreSchemaVersion> kSteps = {
    // 0 -> 1: bulletins, their rates, and the days without one.
    "CREATE TABLE bulletin(day INTEGER PRIMARY KEY, tarih TEXT NOT NULL, bulten_no TEXT NOT NULL);"
    "CREATE TABLE rate(day INTEGER NOT NULL, position INTEGER NOT NULL, code TEXT NOT NULL, unit, name,"
    " forex_buying, forex_selling, banknote_buying, banknote_selling, PRIMARY KEY(day, position)) WITHOUT ROWID;"
    "CREATE INDEX rate_by_code ON rate(code, day);"
    "CREATE TABLE no_bulletin(day INTEGER PRIMARY KEY);",
    // 1 -> 2: days once recorded as having no bulletin on the archive's word alone, while it may
    // have been failing, are forgotten unless a kept bulletin within a walk's reach after them
    // shows that the archive was serving; they are asked again when wanted.
    "DELETE FROM no_bulletin WHERE NOT EXISTS (SELECT 1 FROM bulletin"
    " WHERE bulletin.day > no_bulletin.day AND bulletin.day <= no_bulletin.day + 15);",
    // 2 -> 3: what the store knows of itself, by name (whether the old cache files were taken in).
    "CREATE TABLE setting(name TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID;",
};

// One object of a schema: its type, name, table and the statement that made it.
using SchemaObject = std::array<std::string, 4>;

// Every object of a schema but SQLite's statistics tables (ANALYZE makes them; they hold numbers
// for the query planner, nothing that runs).
constexpr char kObjects[] = "SELECT type, name, tbl_name, sql FROM sqlite_schema"
                            " WHERE NOT (type = 'table' AND name IN ('sqlite_stat1', 'sqlite_stat4'))";

SchemaObject objectOf(const Statement &row)
{
    return {row.text(0), row.text(1), row.text(2), row.text(3)};
}

std::vector<SchemaObject> objectsOf(Database &db)
{
    std::vector<SchemaObject> objects;
    Statement all = db.prepare(kObjects);
    while (all.step())
        objects.push_back(objectOf(all));
    std::sort(objects.begin(), objects.end());
    return objects;
}

// What the steps make, for each version from 0 on: the steps run once in a database in memory.
const std::vector<std::vector<SchemaObject>> &objectsMade()
{
    static const std::vector<std::vector<SchemaObject>> made = [] {
        std::vector<std::vector<SchemaObject>> byVersion;
        Database db(":memory:", Database::Open::ReadWriteCreate);
        byVersion.push_back(objectsOf(db));
        for (const char *step : kSteps) {
            db.exec(step);
            byVersion.push_back(objectsOf(db));
        }
        return byVersion;
    }();
    return made;
}

} // namespace

SchemaLook lookAtSchema(Database &db)
{
    // The version's row comes first, told apart by its null type.
    Statement look = db.prepare(std::string("SELECT NULL, user_version, NULL, NULL FROM pragma_user_version"
                                            " UNION ALL ")
                                + kObjects);
    int version = 0;
    std::vector<SchemaObject> objects;
    while (look.step()) {
        if (look.isNull(0))
            version = static_cast<int>(look.int64(1));
        else
            objects.push_back(objectOf(look));
    }
    if (version > kStoreSchemaVersion)
        return {SchemaLook::Kind::Later, version};
    if (version < 0)
        return {SchemaLook::Kind::Foreign, version};
    std::sort(objects.begin(), objects.end());
    const bool known = objects == objectsMade()[static_cast<std::size_t>(version)];
    return {known ? SchemaLook::Kind::Known : SchemaLook::Kind::Foreign, version};
}

void runSchemaSteps(Database &db, int version)
{
    for (int step = std::max(version, 0); step < kStoreSchemaVersion; ++step)
        db.exec(kSteps[static_cast<std::size_t>(step)]);
    db.setUserVersion(kStoreSchemaVersion);
}
