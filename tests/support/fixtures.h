// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace testsupport {

/// The bytes of a file of the rates documents' fixtures folder (tests/fixtures), read as
/// they are; empty when there is no such file.
std::string readFixture(std::string_view name);

} // namespace testsupport
