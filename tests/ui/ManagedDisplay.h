// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "XDisplay.h"
#include "XServer.h"

// A display of the test's own with a window manager on it, as a desktop session has: a virtual X
// server and openbox, which frames each window and places it by the frame. Name() is empty where
// either could not start.
class ManagedDisplay {
 public:
  ManagedDisplay() {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("openbox").isEmpty())
      return;
    const QByteArray name = StartXServer(server_, "Xvfb", {"-screen", "0", "1280x1024x24"});
    if (name.isEmpty()) return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(name));
    windowManager_.setProcessEnvironment(environment);
    windowManager_.start("openbox", {"--sm-disable"});
    if (!windowManager_.waitForStarted()) return;
    XDisplay display(name.constData());
    if (display.Usable() && QTest::qWaitFor([&display] { return display.HasWindowManager(); }, Patience))
      name_ = name;
  }
  ~ManagedDisplay() {
    for (QProcess* process : {&windowManager_, &server_}) {
      process->terminate();
      process->waitForFinished();
    }
  }
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  const QByteArray& Name() const { return name_; }

 private:
  QProcess server_;
  QProcess windowManager_;
  QByteArray name_;
};
