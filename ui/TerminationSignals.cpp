// SPDX-License-Identifier: MIT
#include "TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cerrno>

namespace {

constexpr std::array<int, 3> EndingSignals = {SIGTERM, SIGHUP, SIGINT};

// The only state the handler touches.
std::atomic<int> wakeSocket{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free socket number");

void WakeEventLoop(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full socket already holds a byte that will wake the loop.
  const ssize_t sent = ::send(wakeSocket.load(), &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  (void)sent;
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  // Without the socket the signals keep their default effect: the program still ends, unsaved.
  if (wakeSocket.load() != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_.data()) != 0) {
    return;
  }
  wakeSocket.store(sockets_[1]);
  notifier_ = std::make_unique<QSocketNotifier>(sockets_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { EndRun(); });

  struct sigaction action {};
  action.sa_handler = WakeEventLoop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    if (::sigaction(EndingSignals[i], nullptr, &previousActions_[i]) != 0) continue;
    if (previousActions_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(EndingSignals[i], &action, nullptr) == 0;
  }
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    if (installed_[i]) ::sigaction(EndingSignals[i], &previousActions_[i], nullptr);
  }
  notifier_.reset();
  if (sockets_[0] == -1) return;
  wakeSocket.store(-1);
  ::close(sockets_[0]);
  ::close(sockets_[1]);
}

void TerminationSignals::EndRun() {
  std::array<char, 64> bytes{};
  while (::recv(sockets_[0], bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) {
  }
  received_ = true;
  // First, so that the closing below cannot wait on anyone: ends every event loop running, a message
  // box's too, and none started after this runs at all, so a box the save opens (a failed save's
  // error) is left unanswered at once. An unanswered box's message goes to standard error.
  QCoreApplication::exit(0);
  // Shown or not: the calculator still starting up, under a box of its own, saves as well. A box
  // already open is left to its ended loop rather than closed, which would answer it.
  // Guarded: a window that closing deletes takes none of the others with it unseen.
  for (const QPointer<QWidget> window : QApplication::topLevelWidgets()) {
    if (window && !qobject_cast<QMessageBox*>(window)) window->close();
  }
}
