// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/networkenvironment.h"

namespace testsupport {

/// What XDG_CACHE_HOME holds in the Qt tests: a folder that cannot exist ("/dev/null" is no
/// folder). No old cache files are found there, so the user's own cache folder is never touched.
inline constexpr char noCacheHome[] = "/dev/null/no-cache";

/// The main of a Qt test executable: the network test environment for the whole run, the user's
/// cache and data folders out of reach, and the user's settings too (XDG_DATA_HOME and
/// XDG_CONFIG_HOME are temporary folders of the run's own: a window's store lives in the first
/// unless the test gives it another, and what the window remembers, such as the folder saved into,
/// stays in the second), then a QApplication made as QTEST_MAIN makes it, then `setUp` on it when
/// given (the program's own application set-up, for tests of the window), then the test object,
/// run by QTest::qExec.
template <class Test>
int qtestMain(int argc, char **argv, void (*setUp)(QApplication &) = nullptr)
{
    const NetworkTestEnvironment network;
    qputenv("XDG_CACHE_HOME", noCacheHome);
    const QTemporaryDir dataHome;
    if (!dataHome.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    if (setUp)
        setUp(app);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testsupport

/// Use instead of QTEST_MAIN: SELVORAN_QTEST_MAIN(TestClass), or
/// SELVORAN_QTEST_MAIN(TestClass, setUpApplication) to prepare the application as the program does.
#define SELVORAN_QTEST_MAIN(Test, ...)                                                                        \
    int main(int argc, char **argv)                                                                           \
    {                                                                                                         \
        return ::testsupport::qtestMain<Test>(argc, argv __VA_OPT__(, ) __VA_ARGS__);                         \
    }
