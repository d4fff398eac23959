#pragma once

#include <QWidget>

class QPlainTextEdit;

// The page of instructions. Closing it only hides it, so it can be shown again where it was.
class TParvionFhelp : public QWidget {
  Q_OBJECT

 public:
  explicit TParvionFhelp(QWidget* parent = nullptr);

  // Shows the window, filled and centred on the desktop the first time, and brings it forward.
  void ShowHelp();

  static QString Text();

 private:
  QPlainTextEdit* Memo1;
  bool shownBefore_ = false;
};
