#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  void initTestCase() {
    if (!XDisplay().Usable()) QSKIP("no X display to start the program on (DISPLAY unset or unreachable)");
  }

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
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             20000);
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
    TypeParValue(display, process, window);
    if (QTest::currentTestFailed()) return;
    if (warningOpen) {
      display.PressKeys({'x'});
      QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevel("Warning", process.processId()) != XCB_WINDOW_NONE,
                               20000);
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
    TypeParValue(display, process, window);
    if (QTest::currentTestFailed()) return;

    QVERIFY(manager.RequestSave());
    QCOMPARE(SavedParValueLine(folder), QByteArray(" 7.00000000000000E+0000\r"));
    QCOMPARE(process.state(), QProcess::Running);
    QVERIFY(manager.Die());
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

  // Nothing the settings file held is lost: a damaged file is reported at start-up and kept as
  // parvion.fig.bad when the program closes, whatever its folder is called; a size limit fails the
  // save with a message, and the program still ends normally with the old file intact.
  void settingsFileKeepsFaith_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("sizeLimit");  // bytes a file may reach; 0 for no limit
    QTest::addColumn<int>("errorsAtStart");
    QTest::addColumn<int>("errorsAtClose");
    QTest::addColumn<bool>("replaced");
    const QByteArray damaged = "10\r\n10\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    const QByteArray clean = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    QTest::newRow("damaged file kept aside") << QByteArray("program") << damaged << 0 << 2 << 0 << true;
    QTest::newRow("folder name not UTF-8") << QByteArray("caf\xe9 \xff") << damaged << 0 << 2 << 0 << true;
    QTest::newRow("file-size limit at close") << QByteArray("program") << clean << 40 << 0 << 1 << false;
  }

  void settingsFileKeepsFaith() {
    QFETCH(QByteArray, folderName);
    QFETCH(QByteArray, stored);
    QFETCH(int, sizeLimit);
    QFETCH(int, errorsAtStart);
    QFETCH(int, errorsAtClose);
    QFETCH(bool, replaced);
    namespace fs = std::filesystem;
    QTemporaryDir root;
    // Paths as bytes: a folder name that is not UTF-8 has no QString, so QTemporaryDir cannot
    // remove it either.
    const fs::path folder = fs::path(QFile::encodeName(root.path()).toStdString()) / folderName.toStdString();
    fs::create_directory(folder);
    struct Removal {
      const fs::path& path;
      ~Removal() { fs::remove_all(path); }
    } removal{folder};
    fs::copy_file(PARVION_EXECUTABLE, folder / "parvion");
    std::ofstream(folder / "parvion.fig", std::ios::binary) << stored.toStdString();

    QProcess process;
    const std::string folderBytes = folder.string();
    const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
    process.setChildProcessModifier([folderBytes, limit] {
      if (::chdir(folderBytes.c_str()) != 0) ::_exit(126);
      if (limit.rlim_cur != 0) ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start("./parvion", {});
    QVERIFY(process.waitForStarted());

    QVERIFY(display_.Usable());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display_, process.processId(), errorsAtStart, answered);
    if (QTest::currentTestFailed()) return;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = display_.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE, 20000);
    display_.RequestClose(window);
    CloseErrorBoxes(display_, process.processId(), errorsAtClose, answered);
    if (QTest::currentTestFailed()) return;
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const auto contents = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return QByteArray::fromStdString(
          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    };
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder))
      names << QString::fromStdString(entry.path().filename());
    names.sort();
    if (replaced) {
      QCOMPARE(contents(folder / "parvion.fig.bad"), stored);
      QCOMPARE(contents(folder / "parvion.fig").split('\n')[2], QByteArray(" 1.00000000000000E+0003\r"));
      QCOMPARE(names, QStringList({"parvion", "parvion.fig", "parvion.fig.bad"}));
    } else {
      QCOMPARE(contents(folder / "parvion.fig"), stored);
      QCOMPARE(names, QStringList({"parvion", "parvion.fig"}));
    }
  }

 private:
  // Connected for the whole run: the display server resets whenever its last client leaves, and
  // refuses connections while it does.
  XDisplay display_;

  // Closes the next `count` error boxes as they appear, each a window titled with the program's
  // name, the way a window manager's close button would.
  static void CloseErrorBoxes(XDisplay& display, qint64 pid, int count, xcb_window_t& answered) {
    for (int i = 0; i < count; ++i) {
      xcb_window_t box = XCB_WINDOW_NONE;
      QTRY_VERIFY_WITH_TIMEOUT(
          (box = display.FindTopLevel("parvion", pid)) != XCB_WINDOW_NONE && box != answered, 20000);
      display.RequestClose(box);
      answered = box;
    }
  }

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
  static void TypeParValue(XDisplay& display, const QProcess& process, xcb_window_t& window) {
    QVERIFY(display.Usable());
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             20000);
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
