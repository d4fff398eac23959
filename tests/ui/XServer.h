// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "XDisplay.h"

// Starts an X server of the test's own (Xvfb, Xwayland), which picks a free display number and writes
// it once it takes connections; returns the display's name, or nothing where it could not start.
inline QByteArray StartXServer(QProcess& server, const QString& program, QStringList arguments) {
  server.start(program, arguments << "-displayfd"
                                  << "1"
                                  << "-nolisten"
                                  << "tcp");
  QByteArray number;
  while (!number.endsWith('\n') && server.waitForReadyRead(Patience))
    number += server.readAllStandardOutput();
  return number.endsWith('\n') ? ":" + number.trimmed() : QByteArray();
}

// A display of the test's own with no window manager: a virtual X server, or the X server of a
// Wayland desktop (Xwayland in a headless weston, which places no X window), as a Wayland session
// offers it to X11 programs. Name() is empty where either could not start.
class BareDisplay {
 public:
  explicit BareDisplay(bool inWaylandSession) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    if (inWaylandSession && !StartCompositor(environment)) return;
    const QString server = inWaylandSession ? "Xwayland" : "Xvfb";
    if (QStandardPaths::findExecutable(server).isEmpty()) return;
    server_.setProcessEnvironment(environment);
    name_ = StartXServer(server_, server,
                         inWaylandSession ? QStringList() : QStringList{"-screen", "0", "1280x1024x24"});
    environment.insert("DISPLAY", QString::fromLatin1(name_));
    environment_ = environment;
  }
  ~BareDisplay() {
    for (QProcess* process : {&server_, &compositor_}) {
      process->terminate();
      process->waitForFinished();
    }
  }
  BareDisplay(const BareDisplay&) = delete;
  BareDisplay& operator=(const BareDisplay&) = delete;

  const QByteArray& Name() const { return name_; }
  // What a program started on the display meets: the display, and in a Wayland session the desktop.
  const QProcessEnvironment& Environment() const { return environment_; }

 private:
  bool StartCompositor(QProcessEnvironment& environment) {
    if (QStandardPaths::findExecutable("weston").isEmpty()) return false;
    const QString socket = "wayland-test";
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    compositor_.setProcessEnvironment(environment);
    compositor_.start("weston", {"--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0",
                                 "--width=1280", "--height=1024"});
    const QString path = QDir(runtime_.path()).filePath(socket);
    const bool up =
        compositor_.waitForStarted() &&
        QTest::qWaitFor([&] { return QFileInfo::exists(path) || compositor_.state() != QProcess::Running; },
                        Patience) &&
        compositor_.state() == QProcess::Running;
    environment.insert("WAYLAND_DISPLAY", socket);
    return up;
  }

  QTemporaryDir runtime_;  // private (mode 0700), as a runtime folder must be
  QProcess compositor_;
  QProcess server_;
  QByteArray name_;
  QProcessEnvironment environment_;
};
