// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QPlainTextEdit;

// A page of instructions: the calculator's, or another window's of the same design. Closing it only
// hides it, so it can be shown again where it was.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // The calculator's instructions.
  explicit HelpWindow(QWidget* parent = nullptr);
  // Another page, of 41 lines at most as wide as the calculator's.
  HelpWindow(const QString& title, const QString& text, QWidget* parent = nullptr);

  // Shows the window, given its font and text and centred on the desktop the first time, and
  // brings it forward.
  void ShowHelp();

  // The calculator's.
  static QString Text();

 signals:
  // The user closed the window: the calculator takes the keyboard back, where no window manager would.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FitToScreen();

  QString text_;
  QPlainTextEdit* instructions_;
  bool shownBefore_ = false;
};
