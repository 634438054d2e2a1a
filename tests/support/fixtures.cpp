// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/fixtures.h"

#include <fstream>
#include <iterator>

#ifndef SELVORAN_TEST_FIXTURES
#error "SELVORAN_TEST_FIXTURES must come from the build"
#endif

namespace testsupport {

std::string readFixture(std::string_view name)
{
    // The build's fixtures folder joined with `name`; a stream that did not open gives an empty
    // iterator range, hence the empty string.
    std::ifstream in(std::string(SELVORAN_TEST_FIXTURES) + "/" + std::string(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace testsupport
