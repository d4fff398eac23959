#include <QApplication>

#include "FirstPaint.h"
#include "HelpWindow.h"
#include "MainWindow.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  PaintWatcher firstPaint(&mainWindow, true);
  mainWindow.show();
  return application.exec();
}
