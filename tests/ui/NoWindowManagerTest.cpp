// SPDX-License-Identifier: MIT
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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
  std::unique_ptr<BareDisplay> desktop_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<QTemporaryDir> folder_;
  QProcess process_;
  xcb_window_t window_ = XCB_WINDOW_NONE;

  // Starts a display of the test's own, then a copy of the program on it beside settings of its own,
  // and waits for its window.
  void StartProgram(bool wayland, const QByteArray& settings) {
    folder_ = std::make_unique<QTemporaryDir>();
    desktop_ = std::make_unique<BareDisplay>(wayland);
    QVERIFY2(!desktop_->Name().isEmpty(), "the test's own X server could not start");
    display_ = std::make_unique<XDisplay>(desktop_->Name().constData());
    QVERIFY(display_->Usable());
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder_->filePath("parvion")));
    QFile file(folder_->filePath("parvion.fig"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    QProcessEnvironment environment = desktop_->Environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");  // an X11 program, in a Wayland session too
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);  // a failure's cause in the log
    process_.start(folder_->filePath("parvion"), {});
    QVERIFY(process_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        (window_ = display_->FindTopLevel("Wemlo", process_.processId())) != XCB_WINDOW_NONE, Patience);
  }

  QByteArray Saved() const {
    QFile file(folder_->filePath("parvion.fig"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private slots:
  void initTestCase() {
    for (const char* server : {"Xvfb", "weston", "Xwayland"}) {
      if (QStandardPaths::findExecutable(server).isEmpty())
        QSKIP(qPrintable(QString("%1 is not installed").arg(server)));
    }
  }

  // Each row with a program, a display and a folder of its own.
  void cleanup() {
    process_.kill();
    process_.waitForFinished();
    display_.reset();
    desktop_.reset();
    folder_.reset();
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
    StartProgram(wayland, "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(display_->InputFocus() == window_, Patience);

    for (const QList<xcb_keysym_t>& chord : opening) display_->PressKeys(chord);
    xcb_window_t shown = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shown = display_->FindTopLevel(opened, process_.processId())) != XCB_WINDOW_NONE &&
            display_->InputFocus() == shown,
        Patience);
    display_->PressKeys({closing});
    QTRY_VERIFY_WITH_TIMEOUT(display_->InputFocus() == window_, Patience);

    display_->PressKeys({Control, 'a'});
    display_->PressKeys({'7'});
    display_->PressKeys({Alt, 'f'});
    QTRY_VERIFY_WITH_TIMEOUT(
        display_->FindTopLevelOtherThan(window_, process_.processId()) != XCB_WINDOW_NONE, Patience);
    display_->PressKeys({'x'});
    QVERIFY(process_.waitForFinished(Patience));
    QCOMPARE(process_.exitCode(), 0);
    QCOMPARE(Saved().split('\n').value(2), QByteArray(" 7.00000000000000E+0000\r"));
  }

  // Where nothing else places it, the window goes where it was stored, and its place is kept.
  void storedPositionIsApplied_data() {
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X server") << false;
    QTest::newRow("Xwayland") << true;
  }

  void storedPositionIsApplied() {
    QFETCH(bool, wayland);
    StartProgram(wayland, "300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(display_->Position(window_), QPoint(400, 300), Patience);
    display_->RequestClose(window_);
    QVERIFY(process_.waitForFinished(Patience));
    QCOMPARE(process_.exitCode(), 0);
    QVERIFY(Saved().startsWith("300\r\n400\r\n"));
  }
};

QTEST_GUILESS_MAIN(NoWindowManagerTest)
#include "NoWindowManagerTest.moc"
