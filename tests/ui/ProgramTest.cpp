// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDeadlineTimer>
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
#include <string>
#include <system_error>

#include "ManagedDisplay.h"
#include "SessionManager.h"
#include "XDisplay.h"

namespace {

constexpr xcb_keysym_t Alt = 0xffe9;

// Whether 32-bit pixels hold the aqua of the result boxes.
bool ShowsAqua(const QByteArray& pixels) {
  for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
    quint32 pixel = 0;
    std::memcpy(&pixel, pixels.constData() + i, sizeof pixel);
    if ((pixel & 0xFFFFFFU) == 0x00FFFFU) return true;
  }
  return false;
}

// Starts the program with its standard error in the test's log, where a failing test shows what it
// said (a sanitizer's report, the toolkit's warnings).
void Launch(QProcess& process, const QString& program) {
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, {});
}

// Whether process `pid` has the file at `path` open, as /proc lists its descriptors.
bool HoldsOpen(pid_t pid, const QString& path) {
  namespace fs = std::filesystem;
  std::error_code listing;
  std::error_code unreadable;
  const fs::path file = fs::canonical(path.toStdString(), unreadable);
  for (fs::directory_iterator descriptor("/proc/" + std::to_string(pid) + "/fd", listing);
       !listing && descriptor != fs::directory_iterator(); descriptor.increment(listing)) {
    if (fs::read_symlink(descriptor->path(), unreadable) == file) return true;
  }
  return false;
}

}  // namespace

// The built program, run as a user runs it: started, closed from its frame, its settings kept.
class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A program that ends while this test still writes to it (the session manager's connection)
    // fails that write; it must not end the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    if (!XDisplay().Usable()) QSKIP("no X display to start the program on (DISPLAY unset or unreachable)");
  }

  void closingSavesTheSettingsBesideTheProgram() {
    QTemporaryDir folder;
    const QString program = folder.filePath("parvion");
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, program));
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    Launch(process, program);
    QVERIFY(process.waitForStarted());

    XDisplay display;
    QVERIFY(display.Usable());
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             Patience);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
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

  // Once on screen, the desktop shows the calculator under its own icon.
  void carriesItsIconOnceOnScreen() {
    QTemporaryDir folder;
    QProcess process;
    StartProgram(folder, process);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(display.HasIcon(window), Patience);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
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
                               Patience);
    }

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(SavedParValueLine(folder), QByteArray(" 7.00000000000000E+0000\r"));
  }

  void endingSignalWhenTheSaveFails_data() {
    QTest::addColumn<bool>("closedFirst");
    QTest::newRow("the signal's own close fails to save") << false;
    QTest::newRow("signal while the failed save's error box is open") << true;
  }

  // A save that fails (here past a file-size limit) opens an error box that no one may be there to
  // answer, as at a logout: told to end, the program ends all the same and writes the failure to
  // standard error, naming the file.
  void endingSignalWhenTheSaveFails() {
    QFETCH(bool, closedFirst);
    QTemporaryDir folder;
    QProcess process;
    process.setChildProcessModifier([] {
      for (const int ending : {SIGTERM, SIGHUP, SIGINT}) ::signal(ending, SIG_DFL);
      // Smaller than the 77 bytes of a save; the settings file is already there.
      const rlimit limit{40, 40};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    StartProgram(folder, process, Errors::Kept);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    if (closedFirst) {
      display.RequestClose(window);
      QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevel("parvion", process.processId()) != XCB_WINDOW_NONE,
                               Patience);
    }

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(Patience));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.contains("Disk full.") && errors.contains(folder.filePath("parvion.fig")),
             qPrintable(errors));
  }

  // A close that waits for a lock another program holds on the settings file (a stopped copy, another
  // user) stops waiting when the program is told to end again: the save fails as a held lock does,
  // and the program ends normally.
  void endingSignalAgainEndsTheWaitForALock() {
    QTemporaryDir folder;
    QProcess process;
    process.setChildProcessModifier([] {
      for (const int ending : {SIGTERM, SIGHUP, SIGINT}) ::signal(ending, SIG_DFL);
    });
    StartProgram(folder, process, Errors::Kept);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(settings.handle(), LOCK_EX), 0);

    const auto pid = static_cast<pid_t>(process.processId());
    QCOMPARE(::kill(pid, SIGTERM), 0);
    // Waiting for the lock, the program holds the file open between its tries.
    QTRY_VERIFY_WITH_TIMEOUT(HoldsOpen(pid, settings.fileName()), Patience);
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY(process.waitForFinished(Patience));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.contains("another program holds it locked, and a signal ended the wait"),
             qPrintable(errors));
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
    QVERIFY(process.waitForFinished(Patience));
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
    Launch(process, "./parvion");
    QVERIFY(process.waitForStarted());

    QVERIFY(display_.Usable());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display_, process.processId(), errorsAtStart, answered);
    if (QTest::currentTestFailed()) return;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = display_.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE, Patience);
    display_.RequestClose(window);
    CloseErrorBoxes(display_, process.processId(), errorsAtClose, answered);
    if (QTest::currentTestFailed()) return;
    // Closing the last box ends the program, which may be seen to end while the box is waited for;
    // a process seen to end is no longer waited for.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(Patience));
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

  // Each menu command from the keyboard, with the par value box focused as at start-up: the letter
  // runs the command and never reaches the box (where it would bring a warning and a par of 0).
  void menuCommandsByAltAndLetter_data() {
    QTest::addColumn<QList<QList<xcb_keysym_t>>>("chords");
    QTest::addColumn<QByteArray>("windowShown");  // the title of the window the command opens, if any
    QTest::newRow("Alt+F, X: File, Exit") << QList<QList<xcb_keysym_t>>{{Alt, 'f'}, {'x'}} << QByteArray();
    QTest::newRow("Alt+Q: no command, nothing typed")
        << QList<QList<xcb_keysym_t>>{{Alt, 'q'}} << QByteArray("Wemlo");
    QTest::newRow("Alt+H: Help") << QList<QList<xcb_keysym_t>>{{Alt, 'h'}} << QByteArray("Wemlo  Help");
  }

  void menuCommandsByAltAndLetter() {
    QFETCH(QList<QList<xcb_keysym_t>>, chords);
    QFETCH(QByteArray, windowShown);
    QTemporaryDir folder;
    QProcess process;
    StartProgram(folder, process);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    for (qsizetype i = 0; i < chords.size(); ++i) {
      display.PressKeys(chords[i]);
      // A key for an open menu waits until the menu is on screen.
      if (i + 1 < chords.size()) {
        QTRY_VERIFY_WITH_TIMEOUT(
            display.FindTopLevelOtherThan(window, process.processId()) != XCB_WINDOW_NONE, Patience);
      }
    }
    if (!windowShown.isEmpty()) {
      QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevel(windowShown, process.processId()) != XCB_WINDOW_NONE,
                               Patience);
      display.RequestClose(window);
    }
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(SavedParValueLine(folder), QByteArray(" 1.00000000000000E+0003\r"));
  }

  // Alt+M, M chooses the market's method; what is typed then is priced by it, the close saves the
  // choice as the file's eighth line, and the next start shows the market's figures as they were.
  void marketMethodChosenFromTheKeyboardIsRestored() {
    QTemporaryDir folder;
    QProcess process;
    StartProgram(folder, process);
    XDisplay display;
    xcb_window_t window = XCB_WINDOW_NONE;
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    const QByteArray estimate = display.ResultsPanelPixels(window);
    display.PressKeys({Alt, 'm'});
    QTRY_VERIFY_WITH_TIMEOUT(display.FindTopLevelOtherThan(window, process.processId()) != XCB_WINDOW_NONE,
                             Patience);
    display.PressKeys({'m'});
    // The market's figures and the caption that names the method.
    QTRY_VERIFY_WITH_TIMEOUT(display.ResultsPanelPixels(window) != estimate, Patience);
    const QByteArray marketAtPar1000 = display.ResultsPanelPixels(window);
    constexpr xcb_keysym_t control = 0xffe3;
    display.PressKeys({control, 'a'});
    display.PressKeys({'5'});
    QTRY_VERIFY_WITH_TIMEOUT(display.ResultsPanelPixels(window) != marketAtPar1000, Patience);
    QByteArray shown;
    // Settled: two reads a moment apart agree.
    QTRY_VERIFY_WITH_TIMEOUT(
        (shown = display.ResultsPanelPixels(window)) == display.ResultsPanelPixels(window), Patience);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);

    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    settings.close();
    QCOMPARE(lines.size(), 9);  // eight lines, each ended
    QCOMPARE(lines[2], QByteArray(" 5.00000000000000E+0000\r"));
    QCOMPARE(lines[7], QByteArray("market 1\r"));

    QProcess again;
    Launch(again, folder.filePath("parvion"));
    QVERIFY(again.waitForStarted());
    AwaitPainted(display, again, window);
    if (QTest::currentTestFailed()) return;
    QTRY_COMPARE_WITH_TIMEOUT(display.ResultsPanelPixels(window), shown, Patience);
    display.RequestClose(window);
    QVERIFY(again.waitForFinished(Patience));
    QCOMPARE(again.exitCode(), 0);
  }

  // With no window manager to activate it, the window comes up active after the boxes of a damaged
  // file, as it does without them: Alt+F, X exits.
  void activeAfterStartUpBoxesWithoutAWindowManager_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("errorsAtStart");
    QTest::newRow("no boxes") << QByteArray("10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n") << 0;
    QTest::newRow("damaged file: a box at creation and at showing")
        << QByteArray("10\r\n10\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n") << 2;
  }

  void activeAfterStartUpBoxesWithoutAWindowManager() {
    QFETCH(QByteArray, stored);
    QFETCH(int, errorsAtStart);
    QVERIFY(!display_.HasWindowManager());
    QTemporaryDir folder;
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(stored);
    settings.close();
    QProcess process;
    Launch(process, folder.filePath("parvion"));
    QVERIFY(process.waitForStarted());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display_, process.processId(), errorsAtStart, answered);
    if (QTest::currentTestFailed()) return;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = display_.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsAqua(display_.ResultsPanelPixels(window)), Patience);

    // Active once it holds the keyboard, which then comes to it before the keys pressed after.
    QTRY_VERIFY_WITH_TIMEOUT(display_.InputFocus() == window, Patience);
    display_.PressKeys({Alt, 'f'});
    QTRY_VERIFY_WITH_TIMEOUT(display_.FindTopLevelOtherThan(window, process.processId()) != XCB_WINDOW_NONE,
                             Patience);
    display_.PressKeys({'x'});
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
  }

  // Told to end while a box of start-up is open, the program saves and ends: the window's position
  // and what the file held are kept, and the damaged file is set aside.
  void endingSignalDuringStartUpBoxes_data() {
    QTest::addColumn<int>("answeredFirst");
    QTest::newRow("first box, as the window is made") << 0;
    QTest::newRow("second box, as the window is shown") << 1;
  }

  void endingSignalDuringStartUpBoxes() {
    QFETCH(int, answeredFirst);
    const QByteArray damaged = "300\r\n300\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    QTemporaryDir folder;
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(damaged);
    settings.close();
    QProcess process;
    process.setChildProcessModifier([] {
      for (const int ending : {SIGTERM, SIGHUP, SIGINT}) ::signal(ending, SIG_DFL);
    });
    Launch(process, folder.filePath("parvion"));
    QVERIFY(process.waitForStarted());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display_, process.processId(), answeredFirst, answered);
    if (QTest::currentTestFailed()) return;
    // One look at the display per try: two could see the answered box and the next one in turn.
    xcb_window_t box = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(
        (box = display_.FindTopLevel("parvion", process.processId())) != XCB_WINDOW_NONE && box != answered,
        Patience);

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile setAside(folder.filePath("parvion.fig.bad"));
    QVERIFY(setAside.open(QIODevice::ReadOnly));
    QCOMPARE(setAside.readAll(), damaged);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = settings.readAll().split('\n');
    QCOMPARE(lines.mid(0, 3), QList<QByteArray>({"300\r", "300\r", " 1.00000000000000E+0003\r"}));
  }

  // Under a window manager, which frames the window: the position saved at close is where start-up
  // put the window, whatever boxes start-up showed. A position the file could not give is the
  // default's, whose title bar is on the screen.
  void positionUnderAWindowManager_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("errorsAtStart");
    QTest::addColumn<QByteArray>("saved");  // the first two lines: top and left
    const QByteArray rest = "1000\r\n5.25\r\n2\r\n8/1/2030\r\n";
    QTest::newRow("valid file") << "300\r\n300\r\n" + rest + "4.68\r\n" << 0 << QByteArray("300\r\n300\r\n");
    QTest::newRow("bad market rate: a box at start-up") << "300\r\n300\r\n" + rest + "5.1x\r\n"
                                                        << 2 << QByteArray("300\r\n300\r\n");
    QTest::newRow("byte-order mark: nothing read") << "\xEF\xBB\xBF"
                                                      "300\r\n300\r\n" +
                                                          rest + "4.68\r\n"
                                                   << 2 << QByteArray("10\r\n10\r\n");
  }

  void positionUnderAWindowManager() {
    QFETCH(QByteArray, stored);
    QFETCH(int, errorsAtStart);
    QFETCH(QByteArray, saved);
    const ManagedDisplay desktop;
    if (desktop.Name().isEmpty()) QSKIP("Xvfb with openbox could not start (are both installed?)");
    XDisplay display(desktop.Name().constData());
    QVERIFY(display.Usable());
    QTemporaryDir folder;
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(stored);
    settings.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(desktop.Name()));
    process.setProcessEnvironment(environment);
    Launch(process, folder.filePath("parvion"));
    QVERIFY(process.waitForStarted());
    xcb_window_t answered = XCB_WINDOW_NONE;
    CloseErrorBoxes(display, process.processId(), errorsAtStart, answered);
    if (QTest::currentTestFailed()) return;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             Patience);
    display.RequestClose(window);
    QVERIFY(process.waitForFinished(Patience));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY2(settings.readAll().startsWith(saved), saved.constData());
  }

 private:
  // Connected for the whole run: the display server resets whenever its last client leaves, and
  // refuses connections while it does.
  XDisplay display_;

  // Closes the next `count` error boxes as they appear, each a window titled with the program's
  // name, the way a window manager's close button would, and waits until each is gone.
  static void CloseErrorBoxes(XDisplay& display, qint64 pid, int count, xcb_window_t& answered) {
    for (int i = 0; i < count; ++i) {
      xcb_window_t box = XCB_WINDOW_NONE;
      QTRY_VERIFY_WITH_TIMEOUT(
          (box = display.FindTopLevel("parvion", pid)) != XCB_WINDOW_NONE && box != answered, Patience);
      answered = box;
      // A request that reaches the box before it can act on it is lost: it is made again each second.
      QDeadlineTimer deadline(Patience);
      bool gone = false;
      while (!gone && !deadline.hasExpired()) {
        display.RequestClose(box);
        gone = QTest::qWaitFor([&] { return display.FindTopLevel("parvion", pid) != box; }, 1000);
      }
      QVERIFY2(gone, "the box stayed open through every request to close it");
    }
  }

  // Starts a copy of the program beside settings that hold a par value of 1000; its standard error goes
  // to the test's log, or is kept for the test to read.
  enum class Errors { Logged, Kept };
  static void StartProgram(QTemporaryDir& folder, QProcess& process, Errors errors = Errors::Logged) {
    const QString program = folder.filePath("parvion");
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, program));
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    settings.close();
    if (errors == Errors::Kept) {
      process.start(program, {});
    } else {
      Launch(process, program);
    }
    QVERIFY(process.waitForStarted());
  }

  // Waits until the calculator is painted, and gives it the keyboard.
  static void AwaitPainted(XDisplay& display, const QProcess& process, xcb_window_t& window) {
    QVERIFY(display.Usable());
    QTRY_VERIFY_WITH_TIMEOUT((window = display.FindTopLevel("Wemlo", process.processId())) != XCB_WINDOW_NONE,
                             Patience);
    display.Focus(window);
    // Painted once the aqua result boxes show.
    QTRY_VERIFY_WITH_TIMEOUT(ShowsAqua(display.ResultsPanelPixels(window)), Patience);
  }

  // Types 7 over the par value as a user does, and waits until the results show it.
  static void TypeParValue(XDisplay& display, const QProcess& process, xcb_window_t& window) {
    AwaitPainted(display, process, window);
    if (QTest::currentTestFailed()) return;
    const QByteArray results = display.ResultsPanelPixels(window);
    constexpr xcb_keysym_t control = 0xffe3;
    display.PressKeys({control, 'a'});
    display.PressKeys({'7'});
    QTRY_VERIFY_WITH_TIMEOUT(display.ResultsPanelPixels(window) != results, Patience);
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
