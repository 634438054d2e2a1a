// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace platform::ui {
class DBNavigator;
}

namespace testsupport {

/// The enabled state of a navigator's buttons, in order (first, prior, next, last, refresh), as a
/// string of '1' and '0'.
QString enabledMask(const platform::ui::DBNavigator &navigator);

} // namespace testsupport
