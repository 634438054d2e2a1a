// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/storenotice.h"

#include <utility>

#include <QDebug>

#include "main/bulletinkeeper.h"
#include "platform/ui/errordisplay.h"

std::shared_ptr<BulletinKeeper> StoreNotice::keeper(const QString &path, const QString &legacyFolder)
{
    // The callback holds `this`, so the keeper must stop calling it before the notice is
    // destroyed.
    return std::make_shared<BulletinKeeper>(path, legacyFolder, [this](const QString &problem) { hand(problem); });
}

void StoreNotice::hand(const QString &problem)
{
    qWarning().noquote() << problem;
    const std::lock_guard lock(m_mutex);
    // A problem that arrives before say runs replaces the earlier one, so only the latest is
    // shown.
    m_problem = problem;
    QMetaObject::invokeMethod(this, &StoreNotice::say, Qt::QueuedConnection);
}

void StoreNotice::say()
{
    QString problem;
    {
        const std::lock_guard lock(m_mutex);
        // Emptying the slot means a queued call that finds no new problem shows nothing.
        problem = std::exchange(m_problem, QString());
    }
    if (!problem.isEmpty())
        platform::ui::showError(problem);
}
