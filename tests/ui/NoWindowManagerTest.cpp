// SPDX-License-Identifier: MIT
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "XDisplay.h"
#include "XServer.h"

namespace {

constexpr xcb_keysym_t Alt = 0xffe9;
constexpr xcb_keysym_t Control = 0xffe3;
constexpr xcb_keysym_t Return = 0xff0d;
constexpr xcb_keysym_t Escape = 0xff1b;

using Chords = QList<QList<xcb_keysym_t>>;

}  // namespace

// The built program where no window manager hands the keyboard around or places windows: a bare X
// server, and an X server in a Wayland session (Xwayland) with no X window manager. Each display
// is the test's own, so keys typed into it reach no other test's window.
class NoWindowManagerTest : public QObject {
  Q_OBJECT

 private:
  // Starts a copy of the program on the desktop's display beside settings of its own, and waits for
  // its window.
  static void StartProgram(const BareDisplay& desktop, XDisplay& display, const QTemporaryDir& folder,
                           const QByteArray& settings, QProcess& process, xcb_window_t& window) {
    QVERIFY(display.Usable());
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    QFile file(folder.filePath("parvion.fig"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    QProcessEnvironment environment = desktop.Environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");  // an X11 program, in a Wayland session too
    process.setProcessEnvironment(environment);
    process.start(folder.filePath("parvion"), {});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             Patience);
  }

  static QByteArray Saved(const QTemporaryDir& folder) {
    QFile file(folder.filePath("parvion.fig"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private slots:
  void initTestCase() {
    for (const char* server : {"Xvfb", "weston", "Xwayland"}) {
      if (QStandardPaths::findExecutable(server).isEmpty())
        QSKIP(qPrintable(QString("%1 is not installed").arg(server)));
    }
  }

  // A message box, or the help window, closed from the keyboard gives the keyboard back to the
  // calculator's box: what is typed next goes there, and Alt+F, X still exits.
  void keyboardComesBackWhenAWindowCloses_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<Chords>("opening");
    QTest::addColumn<QByteArray>("opened");  // the title of the window the keys open
    QTest::addColumn<xcb_keysym_t>("closing");
    for (const bool wayland : {false, true}) {
      const QByteArray display = wayland ? "Xwayland: " : "X server: ";
      QTest::newRow(display + "a warning, closed with Return")
          << wayland << Chords{{Control, 'a'}, {'x'}} << QByteArray("Warning") << Return;
      QTest::newRow(display + "the help window, closed with Escape")
          << wayland << Chords{{Alt, 'h'}} << QByteArray("Wemlo  Help") << Escape;
    }
  }

  void keyboardComesBackWhenAWindowCloses() {
    QFETCH(bool, wayland);
    QFETCH(Chords, opening);
    QFETCH(QByteArray, opened);
    QFETCH(xcb_keysym_t, closing);
    const BareDisplay desktop(wayland);
    QVERIFY2(!desktop.Name().isEmpty(), "the test's own X server could not start");
    XDisplay display(desktop.Name().constData());
    QTemporaryDir folder;
    QProcess process;
    xcb_window_t window = XCB_WINDOW_NONE;
    StartProgram(desktop, display, folder, "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n", process,
                 window);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(display.InputFocus() == window, Patience);

    for (const QList<xcb_keysym_t>& chord : opening) display.PressKeys(chord);
    xcb_window_t shown = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((shown = display.FindTopLevel(opened, process.processId())) != XCB_WINDOW_NONE &&
                                 display.InputFocus() == shown,
                             Patience);
    display.PressKeys({closing});
    QTRY_VERIFY_WITH_TIMEOUT(display.InputFocus() == window, Patience);

    display.PressKeys({Control, 'a'});
    display.PressKeys({'7'});
    display.PressKeys({Alt, 'f'});
    QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevelOtherThan(window, process.processId()) != XCB_WINDOW_NONE,
                             Patience);
    display.PressKeys({'x'});
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(Saved(folder).split('\n').value(2), QByteArray(" 7.00000000000000E+0000\r"));
  }

  // Where nothing else places it, the window goes where it was stored, and its place is kept.
  void storedPositionIsApplied_data() {
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X server") << false;
    QTest::newRow("Xwayland") << true;
  }

  void storedPositionIsApplied() {
    QFETCH(bool, wayland);
    const BareDisplay desktop(wayland);
    QVERIFY2(!desktop.Name().isEmpty(), "the test's own X server could not start");
    XDisplay display(desktop.Name().constData());
    QTemporaryDir folder;
    QProcess process;
    xcb_window_t window = XCB_WINDOW_NONE;
    StartProgram(desktop, display, folder, "300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n", process,
                 window);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(display.Position(window), QPoint(400, 300), Patience);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(Saved(folder).startsWith("300\r\n400\r\n"));
  }
};

QTEST_GUILESS_MAIN(NoWindowManagerTest)
#include "NoWindowManagerTest.moc"
