// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "support/networkenvironment.h"

// The main of the GoogleTest executables that use the network layer.
int main(int argc, char **argv)
{
    const testsupport::NetworkTestEnvironment network;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
