// The dialog's test program: `vexa_gui_tests CLASS [Qt Test options]` runs the test class CLASS
// (its file's QTEST_MAIN, gui_test_registry.h) with the options after it; CTest starts it once
// per class.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/gui/gui_test_registry.h"

namespace vexa::gui::testing {

namespace {

std::map<std::string, TestClassMain>& testClasses() {
  static std::map<std::string, TestClassMain> classes;
  return classes;
}

}  // namespace

bool registerTestClass(const char* name, TestClassMain run) {
  testClasses().emplace(name, run);
  return true;
}

}  // namespace vexa::gui::testing

int main(int argc, char* argv[]) {
  const auto& classes = vexa::gui::testing::testClasses();
  const auto found = argc > 1 ? classes.find(argv[1]) : classes.end();
  if (found == classes.end()) {
    std::fprintf(stderr, "Usage: %s CLASS [Qt Test options]\nClasses:\n", argv[0]);
    for (const auto& entry : classes)
      std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
  }
  // The class's own command line: the program's name, then what follows the class's name.
  std::vector<char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + 2, argv + argc);
  arguments.push_back(nullptr);
  return found->second(argc - 1, arguments.data());
}
