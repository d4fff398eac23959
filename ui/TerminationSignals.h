// SPDX-License-Identifier: MIT
#pragma once

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <memory>

// Closes the windows as their close buttons do, so that the calculator saves, and ends the run when
// the process is told to end: SIGTERM (a logout, a shutdown, kill), SIGHUP (its terminal went away)
// or SIGINT (Ctrl+C). The signal handler only writes a byte to a socket; the windows are closed on
// the event loop, a message box's own included, so a box open at start-up ends the run as well.
// Made before the main window, whose start-up can show boxes. A signal that was ignored when the
// program started (nohup) stays ignored. One at a time per process.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the run was told to end: no event loop may start after that.
  bool Received() const { return received_; }

 private:
  void EndRun();

  bool received_ = false;
  std::array<int, 2> sockets_{-1, -1};  // the handlers write to [1]; the event loop reads [0]
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<struct sigaction, 3> previousActions_{};
  std::array<bool, 3> installed_{};
};
