#pragma once

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <memory>

class QWidget;

// Closes the window as its close button does, so that it saves, when the process is told to end:
// SIGTERM (a logout, a shutdown, kill), SIGHUP (its terminal went away) or SIGINT (Ctrl+C). The
// signal handler only writes a byte to a socket; the window is closed on the event loop. A signal
// that was ignored when the program started (nohup) stays ignored. One at a time per process.
class TerminationSignals {
 public:
  explicit TerminationSignals(QWidget& window);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void CloseWindow();

  QWidget& window_;
  std::array<int, 2> sockets_{-1, -1};  // the handlers write to [1]; the event loop reads [0]
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<struct sigaction, 3> previousActions_{};
  std::array<bool, 3> installed_{};
};
