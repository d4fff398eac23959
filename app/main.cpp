#include <QApplication>

#include "HelpWindow.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "TerminationSignals.h"

int main(int argc, char* argv[]) {
  parvion::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  const TerminationSignals terminationSignals(mainWindow);
  mainWindow.show();
  return application.exec();
}
