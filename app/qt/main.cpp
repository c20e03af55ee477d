// vexa-update: the desktop dialog of the VEXA Firmware Update Utility.

#include <QApplication>

#include "app/qt/fennick_app.h"

int main(int argc, char* argv[]) {
  const QApplication application(argc, argv);
  vexa::gui::CFennickApp program;
  return program.InitInstance() ? 0 : 1;
}
