#include <QApplication>

#include "HelpWindow.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "TerminationSignals.h"

int main(int argc, char* argv[]) {
  parvion::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  // Named as the menu entry is, so that a Wayland desktop finds the entry and its icon.
  QGuiApplication::setDesktopFileName("example.wemlo.parvion");
  const TerminationSignals terminationSignals;
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  // Told to end while start-up showed a box, the calculator has closed and saved already.
  if (!terminationSignals.Received()) mainWindow.show();
  return terminationSignals.Received() ? 0 : application.exec();
}
