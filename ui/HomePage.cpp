// SPDX-License-Identifier: MIT
#include "HomePage.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// The desktop's opener is run here and its exit status read: the toolkit reports only that the opener
// started, and one that finds no browser fails after that.
void OpenInBrowser(const QString& address, QObject* owner, const std::function<void()>& unopened) {
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl(address))) unopened();
    return;
  }
  auto* process = new QProcess(owner);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(process, &QProcess::finished, owner,
                   [unopened, process](int exitCode, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status != QProcess::NormalExit || exitCode != 0) unopened();
                   });
  QObject::connect(process, &QProcess::errorOccurred, owner,
                   [unopened, process](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     process->deleteLater();
                     unopened();
                   });
  process->start(opener, {address});
}
