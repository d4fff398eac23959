#include <QApplication>

#include "FirstPaint.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "SettingsFile.h"

int main(int argc, char* argv[]) {
  parvion::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  PaintWatcher firstPaint(&mainWindow, true);
  mainWindow.show();
  return application.exec();
}
