#pragma once
// Included ahead of every source of the dialog's test program (tests/gui/CMakeLists.txt), whose
// files each end in QTEST_MAIN(TheirTestClass) as a test program of their own would. Here that
// line does not define main(): it registers the class under its name with the body Qt Test's
// main() has (the application object, then the class run by QTest::qExec), and
// gui_tests_main.cpp's main() runs the one class named first on the command line. So each class
// still runs in a process of its own, with its own application object, as CTest starts it; the
// files are compiled and linked into one program instead of sixteen.
#include <QtTest>

namespace vexa::gui::testing {

using TestClassMain = int (*)(int argc, char* argv[]);

// Records a test class's main under its name; returns true, for a static's initialiser.
bool registerTestClass(const char* name, TestClassMain run);

}  // namespace vexa::gui::testing

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                          \
  namespace {                                                           \
  int runTestClass(int argc, char* argv[]) {                            \
    TESTLIB_SELFCOVERAGE_START(#TestObject)                             \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();  \
    QTEST_MAIN_SETUP()                                                  \
    TestObject tc;                                                      \
    QTEST_SET_MAIN_SOURCE_PATH                                          \
    return QTest::qExec(&tc, argc, argv);                               \
  }                                                                     \
  [[maybe_unused]] const bool registered =                              \
      vexa::gui::testing::registerTestClass(#TestObject, runTestClass); \
  }
