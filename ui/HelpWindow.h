// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QPlainTextEdit;

// The page of instructions. Closing it only hides it, so it can be shown again where it was.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the window, given its font and text and centred on the desktop the first time, and
  // brings it forward.
  void ShowHelp();

  static QString Text();

 signals:
  // The user closed the window: the calculator takes the keyboard back, where no window manager would.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FitToScreen();

  QPlainTextEdit* instructions_;
  bool shownBefore_ = false;
};
