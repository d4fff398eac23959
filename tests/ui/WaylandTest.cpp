// SPDX-License-Identifier: MIT
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Patience = 60000;  // milliseconds: a start under the sanitizers on a busy machine

}  // namespace

// The built program on a Wayland desktop, where a window can neither learn nor choose its place:
// a headless weston of the test's own, in a runtime folder of its own.
class WaylandTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir runtime_;  // private (mode 0700), as a runtime folder must be
  QString socket_ = QString("parvion-test-%1").arg(QCoreApplication::applicationPid());
  QProcess compositor_;

  QProcessEnvironment WaylandEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");  // no X server to fall back on
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment.insert("WAYLAND_DISPLAY", socket_);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    return environment;
  }

  // The compositor's own account of its windows, one line for each.
  QString SceneGraph() const {
    QProcess debug;
    debug.setProcessEnvironment(WaylandEnvironment());
    debug.start("weston-debug", {"scene-graph"});
    if (!debug.waitForFinished(Patience)) return {};
    return QString::fromUtf8(debug.readAllStandardOutput());
  }

  // The line of the scene graph that tells of the process's top-level window.
  QString TopLevelOf(qint64 processId) const {
    for (const QString& line : SceneGraph().split('\n')) {
      if (line.contains(QString("PID %1,").arg(processId)) && line.contains("top-level window")) return line;
    }
    return {};
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("weston").isEmpty()) QSKIP("weston is not installed");
    compositor_.setProcessEnvironment(WaylandEnvironment());
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    // --debug offers the scene graph to weston-debug.
    compositor_.start("weston",
                      {"--backend=headless-backend.so", "--socket=" + socket_, "--idle-time=0", "--debug"});
    const QString socketPath = QDir(runtime_.path()).filePath(socket_);
    if (!compositor_.waitForStarted() ||
        !QTest::qWaitFor(
            [&] { return QFileInfo::exists(socketPath) || compositor_.state() != QProcess::Running; },
            Patience) ||
        compositor_.state() != QProcess::Running) {
      QSKIP(qPrintable("weston could not start: " + QString::fromUtf8(compositor_.readAll()).right(500)));
    }
  }

  void cleanupTestCase() {
    compositor_.terminate();
    compositor_.waitForFinished();
  }

  // The compositor places the window; the position stored for X11 is saved back as it was, and the
  // window carries the menu entry's name, by which the desktop finds the entry and its icon.
  void storedPositionKeptAndEntryNamed() {
    QTemporaryDir folder;
    QVERIFY(QFile::copy(PARVION_EXECUTABLE, folder.filePath("parvion")));
    const QByteArray stored = "300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    QFile settings(folder.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(stored);
    settings.close();

    // Twice: a position lost once would be lost for good.
    for (int run = 1; run <= 2; ++run) {
      QProcess program;
      program.setProcessEnvironment(WaylandEnvironment());
      program.setChildProcessModifier([] { ::signal(SIGTERM, SIG_DFL); });
      // What the program says (a sanitizer's report, the toolkit's warnings) is in the test's log.
      program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      program.start(folder.filePath("parvion"), {});
      QVERIFY(program.waitForStarted());
      QString topLevel;
      QTRY_VERIFY_WITH_TIMEOUT(!(topLevel = TopLevelOf(program.processId())).isEmpty(), Patience);
      QVERIFY2(topLevel.contains("'Wemlo' of example.wemlo.parvion"), qPrintable(topLevel));

      QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
      QVERIFY(program.waitForFinished(Patience));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);
      QVERIFY(settings.open(QIODevice::ReadOnly));
      QCOMPARE(settings.readAll().split('\n').mid(0, 2), QList<QByteArray>({"300\r", "400\r"}));
      settings.close();
    }
  }
};

QTEST_GUILESS_MAIN(WaylandTest)
#include "WaylandTest.moc"
