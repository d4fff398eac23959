#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "SessionManager.h"
#include "XDisplay.h"

namespace {

// Whether 32-bit pixels hold the aqua of the result boxes.
bool ShowsAqua(const QByteArray& pixels) {
  for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
    quint32 pixel = 0;
    std::memcpy(&pixel, pixels.constData() + i, sizeof pixel);
    if ((pixel & 0xFFFFFFU) == 0x00FFFFU) return true;
  }
  return false;
}

}  // namespace

// The built program, run as a user runs it: started, closed from its frame, its settings kept.
class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void closingSavesTheSettingsBesideTheProgram() {
    QTemporaryDir folder;
    const QString program = folder.filePath("parvion");
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, program));
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, {});
    QVERIFY(process.waitForStarted());

    XDisplay display;
    QVERIFY(display.Usable());
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo")) != XCB_WINDOW_NONE, 20000);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    QCOMPARE(lines.size(), 8);  // seven lines, each ended
    QCOMPARE(lines[0], QByteArray("10\r"));
    QCOMPARE(lines[1], QByteArray("10\r"));
    QCOMPARE(lines[2], QByteArray(" 1.00000000000000E+0003\r"));
    QCOMPARE(lines[5], QByteArray("8/1/2015\r"));
  }

  void endingSignalSavesWhatWasTyped_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("warningOpen");
    QTest::newRow("SIGTERM: logout, shutdown, kill") << int{SIGTERM} << false;
    QTest::newRow("SIGHUP: the terminal closed") << int{SIGHUP} << false;
    QTest::newRow("SIGINT: Ctrl+C") << int{SIGINT} << false;
    QTest::newRow("SIGTERM while a warning box is open") << int{SIGTERM} << true;
  }

  // Told to end, the program closes as its close button does: what was typed is in the file.
  void endingSignalSavesWhatWasTyped() {
    QFETCH(int, signal);
    QFETCH(bool, warningOpen);
    QTemporaryDir folder;
    QProcess process;
    // The program meets the signals as a desktop session leaves them, whatever this runner ignores.
    process.setChildProcessModifier([] {
      for (const int ending : {SIGTERM, SIGHUP, SIGINT}) ::signal(ending, SIG_DFL);
    });
    StartProgram(folder, process);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    TypeParValue(display, window);
    if (QTest::currentTestFailed()) return;
    if (warningOpen) {
      display.PressKeys({'x'});
      QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevel("Warning") != XCB_WINDOW_NONE, 20000);
    }

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(SavedParValueLine(folder), QByteArray(" 7.00000000000000E+0000\r"));
  }

  // At a logout the session manager asks the program to save: it saves, and keeps running until the
  // session manager ends it.
  void sessionManagersSaveRequestSavesWhatWasTyped() {
    SessionManager manager;
    QVERIFY(!manager.Address().empty());
    QTemporaryDir folder;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SESSION_MANAGER", QString::fromStdString(manager.Address()));
    process.setProcessEnvironment(environment);
    StartProgram(folder, process);
    if (QTest::currentTestFailed()) return;
    // The program registers with the session manager as it starts.
    QVERIFY(manager.AwaitClient());
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    TypeParValue(display, window);
    if (QTest::currentTestFailed()) return;

    QVERIFY(manager.RequestSave());
    QCOMPARE(SavedParValueLine(folder), QByteArray(" 7.00000000000000E+0000\r"));
    QCOMPARE(process.state(), QProcess::Running);
    QVERIFY(manager.Die());
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

 private:
  // Starts a copy of the program beside settings that hold a par value of 1000.
  static void StartProgram(QTemporaryDir& folder, QProcess& process) {
    const QString program = folder.filePath("parvion");
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, program));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    settings.close();
    process.start(program, {});
    QVERIFY(process.waitForStarted());
  }

  // Types 7 over the par value as a user does, and waits until the results show it.
  static void TypeParValue(XDisplay& display, xcb_window_t& window) {
    QVERIFY(display.Usable());
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo")) != XCB_WINDOW_NONE, 20000);
    display.Focus(window);
    // Painted once the aqua result boxes show.
    QByteArray results;
    QTRY_VERIFY_WITH_TIMEOUT(ShowsAqua(results = display.ResultsPanelPixels(window)), 20000);
    constexpr xcb_keysym_t control = 0xffe3;
    display.PressKeys({control, 'a'});
    display.PressKeys({'7'});
    QTRY_VERIFY_WITH_TIMEOUT(display.ResultsPanelPixels(window) != results, 20000);
  }

  static QByteArray SavedParValueLine(const QTemporaryDir& folder) {
    QFile settings(folder.filePath("parvion.fig"));
    if (!settings.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = settings.readAll().split('\n');
    return lines.size() == 8 ? lines[2] : QByteArray();
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
