// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QString>

/// The bulletins an earlier Selvoran kept as files, one per bulletin day, named YYYY-MM-DD.xml, in
/// the user's cache folder; the store takes them in once and removes them. Only regular files of
/// such a name are the cache's: anything else in the folder, or outside it (where a symbolic link
/// would lead), is left alone. Every failure shows only in a function's result.
class LegacyCache
{
public:
    /// The user's cache folder for the application: ~/.cache/Selvoran for the application name
    /// "Selvoran" (the application's name must be set before this is called).
    static QString defaultFolder();

    /// The cache in `folder`; an empty folder name holds nothing.
    explicit LegacyCache(QString folder = defaultFolder());

    const QString &folder() const noexcept { return m_folder; }

    /// The bytes kept for `date`; nothing when none are kept, they cannot be read, or the file is
    /// larger than any rates document (kMaxRatesBody).
    std::optional<std::string> load(QDate date) const;

    /// Removes the file of `date`. Returns whether none is kept for that day now.
    bool remove(QDate date);

    /// The days of the kept files, newest first.
    std::vector<QDate> dates() const;

    /// The file name a bulletin of `date` was kept under: 2026-09-28.xml.
    static QString fileNameOf(QDate date);

private:
    QString pathOf(QDate date) const;

    QString m_folder;
};
