// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>

namespace testsupport {

/// Runs action and returns the message of the platform::Exception it raised, or
/// "(nothing raised)". Any other exception goes on to the caller (and fails the test).
std::string messageOf(const std::function<void()> &action);

} // namespace testsupport
