// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/messageof.h"

#include "platform/core/exception.h"

namespace testsupport {

std::string messageOf(const std::function<void()> &action)
{
    // Only platform::Exception is caught; one with an empty message yields an empty string, which
    // differs from the marker.
    try {
        action();
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return "(nothing raised)";
}

} // namespace testsupport
