// SPDX-License-Identifier: MIT
#include "Calculator.h"

#include <QApplication>

#include "HelpWindow.h"
#include "MainWindow.h"
#include "TerminationSignals.h"
#include "ThisProgram.h"
#include "WindowIcon.h"

int RunCalculator(int argc, char* argv[], const std::function<void(MainWindow&)>& watch) {
  // A save past a file-size limit fails with a message instead of ending the program.
  parvion::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  // Named as the menu entry is, so that a Wayland desktop finds the entry and its icon.
  QGuiApplication::setDesktopFileName("example.wemlo.parvion");
  // Before the main window, whose start-up can show boxes that a signal must close too.
  const TerminationSignals terminationSignals;
  MainWindow mainWindow;
  HelpWindow helpWindow;
  QObject::connect(&mainWindow, &MainWindow::helpRequested, &helpWindow, &HelpWindow::ShowHelp);
  QObject::connect(&helpWindow, &HelpWindow::closed, &mainWindow,
                   [&mainWindow] { mainWindow.activateWindow(); });
  // Decoding the icon's pictures takes several milliseconds: the window goes on screen first, and
  // the icon, one for the whole application so that every window and box shares the decoding, is
  // set when the event loop next turns.
  QObject::connect(
      &mainWindow, &MainWindow::firstPainted, &application, [] { QApplication::setWindowIcon(WindowIcon()); },
      Qt::QueuedConnection);
  // The desktop session is ending: save as a close would; the session manager ends the run after.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow, &MainWindow::SaveSettings);
  if (watch) watch(mainWindow);

  // Told to end while start-up showed a box, as the window was made or as it is shown, the
  // calculator has closed and saved already, and no event loop may start.
  if (!terminationSignals.Received()) {
    mainWindow.show();
    // Asked for, as no window manager may be there to give it, and the boxes of start-up held it last.
    mainWindow.activateWindow();
  }
  return terminationSignals.Received() ? 0 : application.exec();
}
