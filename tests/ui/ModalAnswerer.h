// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Dismisses each modal message box as it appears, remembering what it showed.
class ModalAnswerer : public QObject {
 public:
  struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    Qt::TextFormat format;
    QString detail;
  };

  ModalAnswerer() {
    timer_.setInterval(5);
    // A box's exec() blocks its caller but runs an event loop of its own, where this timer still
    // fires and can answer the box.
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Copied before the click, which closes the box.
        shown.push_back(
            {box->windowTitle(), box->text(), box->icon(), box->textFormat(), box->detailedText()});
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }

  // Oldest first; entries add up until the test clears them.
  QList<Shown> shown;

 private:
  QTimer timer_;
};
