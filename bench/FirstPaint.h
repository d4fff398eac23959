#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

// Counts the paints of a widget; can end the program once the first has been drawn.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(QObject* watched, bool quitAfterFirst = false) : quitAfterFirst_(quitAfterFirst) {
    watched->installEventFilter(this);
  }
  int Paints() const { return paints_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && ++paints_ == 1 && quitAfterFirst_) {
      // Queued, so that this paint finishes and reaches the screen first.
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return false;
  }

 private:
  int paints_ = 0;
  bool quitAfterFirst_;
};
