// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "main/mainunit.h"

// What the window's tests share.
namespace windowtest {

/// A window whose start-up fetch never runs.
inline std::unique_ptr<TSelvoranForm> quietForm()
{
    auto form = std::make_unique<TSelvoranForm>();
    form->LoaderTimer->stop();
    return form;
}

/// Shows the window and makes it the active one; false when it never became active.
inline bool showAndActivate(TSelvoranForm &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

} // namespace windowtest
