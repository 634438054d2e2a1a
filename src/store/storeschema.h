// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The bulletin store's schema: the steps that make it, version by version, and the look that
// tells a file this program made from one that holds something else. The store trusts only what
// its own steps make: a file may have been planted or edited by anyone who can write the user's
// data folder, and a trigger or a view in it would run with every statement the program makes.

namespace platform::sql {
class Database;
} // namespace platform::sql

/// The schema's version this program writes (PRAGMA user_version).
inline constexpr int kStoreSchemaVersion = 3;

/// What a look at a store file's schema found.
struct SchemaLook
{
    enum class Kind
    {
        Known,   ///< exactly what this program's steps make for its version
        Later,   ///< a later program's version: it may mean something else
        Foreign, ///< anything else: a trigger, a view, a table or index the steps do not make, a
                 ///< table of theirs made another way, or a version below 0
    };
    Kind kind;
    int version;
};

/// Reads the file's version and every object of its schema in one statement, so in one snapshot
/// of the file, and compares them with what the steps up to that version make (SQLite's own
/// statistics tables aside). Reads nothing else and writes nothing. Raises sql::Failure.
SchemaLook lookAtSchema(platform::sql::Database &db);

/// Runs the steps from `version` to kStoreSchemaVersion and sets the version, in the caller's
/// write transaction. Raises sql::Failure.
void runSchemaSteps(platform::sql::Database &db, int version);
