// SPDX-License-Identifier: MIT
#include "Calculator.h"
#include "FirstPaint.h"
#include "MainWindow.h"

// The program entry as shipped, ended at the main window's first paint.
int main(int argc, char* argv[]) {
  return RunCalculator(argc, argv, [](MainWindow& mainWindow) { new FirstPaintExit(&mainWindow); });
}
