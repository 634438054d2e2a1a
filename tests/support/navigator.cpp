// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/navigator.h"

#include <QToolButton>

#include "platform/ui/dbnavigator.h"

namespace testsupport {

QString enabledMask(const platform::ui::DBNavigator &navigator)
{
    using platform::ui::DBNavigator;
    QString mask;
    // One character per button in enum order, so a five-button navigator with only next and last
    // enabled gives "00110".
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        mask += navigator.button(static_cast<DBNavigator::Button>(i))->isEnabled() ? u'1' : u'0';
    return mask;
}

} // namespace testsupport
