#include <QApplication>

#include "FirstPaint.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "TerminationSignals.h"

// The program entry as shipped, ended at the main window's first paint.
int main(int argc, char* argv[]) {
  parvion::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  const TerminationSignals terminationSignals;
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  FirstPaintExit firstPaint(&mainWindow);
  mainWindow.show();
  return application.exec();
}
