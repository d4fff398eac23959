// SPDX-License-Identifier: MIT
#include <QApplication>

#include "FirstPaint.h"
#include "FloorWindow.h"

// The floor's start-up: the bare window shape, shown, ended at its first paint.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  FloorWindow window;
  FirstPaintExit firstPaint(&window);
  window.show();
  return application.exec();
}
