// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <mutex>

#include <QObject>
#include <QString>

class BulletinKeeper;

/// Says what goes wrong with a window's store: once, in one line, on the window's thread through
/// the error display, and on the standard error output. The window goes on showing rates without
/// the store. The keeper's threads hand the line over under a mutex; the queued call (made under
/// it too, so that the call's own object is handed over with it) only says that it is there.
class StoreNotice : public QObject
{
    Q_OBJECT
public:
    explicit StoreNotice(QObject *parent) : QObject(parent) {}

    /// A keeper of the store at `path` (old cache files taken in from `legacyFolder`) whose
    /// problems this notice says. The keeper must be silenced before the notice goes.
    std::shared_ptr<BulletinKeeper> keeper(const QString &path, const QString &legacyFolder);

private:
    void hand(const QString &problem);
    void say();

    std::mutex m_mutex;
    QString m_problem;
};
