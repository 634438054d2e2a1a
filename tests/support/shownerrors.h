// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ui/errordisplay.h"

namespace testsupport {

/// One message as the error display would have shown it.
struct Shown
{
    QString caption;
    QString text;
};

/// While it lives, the error display records what it would show here, in order, instead of
/// opening a message box (the route it replaces comes back when it ends). Read and clear it as the
/// list it is. GUI thread only, like the error display.
class ShownErrors : public QList<Shown>
{
public:
    ShownErrors();
    ShownErrors(const ShownErrors &) = delete;
    ShownErrors &operator=(const ShownErrors &) = delete;

    /// The texts alone, in order.
    QStringList texts() const;

private:
    platform::ui::ErrorSinkScope m_scope;
};

} // namespace testsupport
