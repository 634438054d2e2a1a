// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QString>

/// A kept bulletin: its day and the rates document's bytes as they came.
struct KeptBulletin
{
    QDate date;
    std::string bytes;
};

/// The bulletins kept on disk, so the last rates show when the network is down and a past day is
/// answered without asking the bank again (a past bulletin never changes). One folder, one file
/// per bulletin day, named YYYY-MM-DD.xml; only regular files of such a name are the cache's, and
/// anything else in the folder, or outside it, is left alone. Keeping bulletins is a convenience:
/// every failure shows in a function's result, never as an exception; a bulletin that could not be
/// written leaves one line on the standard error output (through qWarning), naming the file and
/// the system's reason, and nothing in the window.
class BulletinCache
{
public:
    /// How many bulletins are kept: the newest by day.
    static constexpr int kKeptCount = 60;

    /// The user's cache folder for the application: ~/.cache/Selvoran for the application name
    /// "Selvoran" (the application's name must be set before this is called).
    static QString defaultFolder();

    /// A cache over `folder`; the folder is made when the first bulletin is stored. With an empty
    /// folder name (no cache location known) nothing is kept.
    explicit BulletinCache(QString folder = defaultFolder());

    /// The folder the bulletins are kept in.
    const QString &folder() const noexcept { return m_folder; }

    /// Keeps `bytes` as the bulletin of `date`, in place of one kept for that day before, then lets
    /// the oldest go beyond kKeptCount. The file is written to a temporary file in the folder and
    /// renamed into place, so it is whole or absent, and a failed write leaves the copy kept before.
    /// Returns whether the bulletin is kept now: false when `date` is invalid, when the folder or
    /// the file cannot be written, and when kKeptCount newer bulletins are kept (it would be the
    /// first to go; nothing is written then).
    bool store(QDate date, std::string_view bytes);

    /// The bytes kept for `date`; nothing when none are kept or they cannot be read. A file larger
    /// than kMaxRatesBody is no rates document and is not read: it is removed, and nothing is
    /// returned.
    std::optional<std::string> load(QDate date) const;

    /// The most recent bulletin that can be read (load); nothing when none can.
    std::optional<KeptBulletin> newest() const;

    /// Lets the bulletin of `date` go (a kept file that does not load as a rates document, say).
    /// Returns whether none is kept for that day now.
    bool remove(QDate date);

    /// The days of the kept bulletins, newest first.
    std::vector<QDate> dates() const;

    /// The file name a bulletin of `date` is kept under: 2026-09-28.xml.
    static QString fileNameOf(QDate date);

private:
    QString pathOf(QDate date) const;

    QString m_folder;
};
