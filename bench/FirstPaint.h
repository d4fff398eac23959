// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// Counts the paints of a widget.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(QObject* watched) { watched->installEventFilter(this); }
  int Paints() const { return paints_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  int paints_ = 0;
};

// Ends a start-up at the first paint of a widget, at once: no close, so no settings save and no
// teardown in the figure. When the launcher put the steady clock's reading (nanoseconds; the
// system-wide monotonic clock on Linux) at which it started the program in PARVION_LAUNCHED_NS,
// the program first prints the nanoseconds since then.
class FirstPaintExit : public QObject {
 public:
  // Owned by the widget it watches.
  explicit FirstPaintExit(QObject* watched) : QObject(watched) { watched->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      // Queued, so that this paint is drawn and handed to the display first.
      QTimer::singleShot(0, this, &FirstPaintExit::Exit);
    }
    return false;
  }

 private:
  void Exit() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (const char* launched = std::getenv("PARVION_LAUNCHED_NS")) {
      const long long elapsed = std::chrono::nanoseconds(now).count() - std::atoll(launched);
      std::printf("%lld\n", elapsed);
      std::fflush(stdout);
    }
    _exit(0);
  }

  bool painted_ = false;
};
