#pragma once

// For window tests only (they link common_ui): main() under the suite's own
// Application instead of QTEST_MAIN's QApplication.

#include "Application.h"
#include "ScriptedPrompts.h"

#include <QTest>

#include <cstdio>

/// Runs the test class under the programs' Application, whose last-resort
/// report (an exception that escaped a slot or an event handler) goes to
/// prompts of its own. Every error path the tests drive must be reported by
/// the window itself: the run fails when anything reached the last resort.
template <typename Test> int runWindowTest(int argc, char **argv)
{
    Application app(argc, argv, QString());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ScriptedPrompts lastResort;
    app.setPrompts(&lastResort);
    Test test;
    int failures = QTest::qExec(&test, argc, argv);
    for (const QString &message : lastResort.messages()) {
        std::fprintf(stderr, "FAIL: an exception crossed the event loop: %s\n",
                     qUtf8Printable(message));
        ++failures;
    }
    return failures;
}

#define DUV_WINDOW_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return runWindowTest<TestClass>(argc, argv);                                               \
    }
