#pragma once

#include <QApplication>
#include <QtTest>

#include "support/networkenvironment.h"

namespace testsupport {

/// The main of a Qt test executable: the network test environment for the whole run, then a
/// QApplication made as QTEST_MAIN makes it, then `setUp` on it when given (the program's own
/// application set-up, for tests of the window), then the test object, run by QTest::qExec.
template <class Test>
int qtestMain(int argc, char **argv, void (*setUp)(QApplication &) = nullptr)
{
    const NetworkTestEnvironment network;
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
