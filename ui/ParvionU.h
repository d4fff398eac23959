/*
 * Declares a window that is both a Qt widget and the View its own session talks to, so control
 * runs in a loop: an edit calls a session handler, and the session acts on the boxes through the
 * overrides. The session is held by value and handed the window at construction, so it lives no
 * longer than the window does. A request for help leaves as a signal, for whoever owns the window
 * to answer.
 */
#pragma once

#include <QMainWindow>
#include <string>

#include "CalculatorSession.h"
#include "View.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

// The calculator window: it lays out the boxes, forwards each typed change to the session,
// and carries out what the session asks of it through View.
class TParvionF : public QMainWindow, public parvion::View {
  Q_OBJECT

 public:
  // Keeps its settings in the file beside the executable.
  explicit TParvionF(QWidget* parent = nullptr);
  TParvionF(const std::string& settingsPath, const parvion::Clock& clock, QWidget* parent = nullptr);

  std::string GetBoxText(parvion::Box box) const override;
  void SetBoxText(parvion::Box box, const std::string& text) override;
  void SelectAllText(parvion::Box box) override;
  void SetBoxColor(parvion::Box box, parvion::BoxColor color) override;
  void ShowWarning(const std::string& message) override;
  void Beep() override;
  void ShowError(const std::string& message) override;
  int Top() const override;
  int Left() const override;
  void SetTop(int top) override;
  void SetLeft(int left) override;

 signals:
  void helpRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Exit1Click();
  void Help1Click();
  void WemloHomePage1Click();
  QLineEdit* BoxEdit(parvion::Box box) const;

  // Qt's parent tree owns the widgets and actions; these pointers must not be deleted here. They
  // hold nothing usable until the constructor's body sets them.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label4;
  QLabel* Label12;
  QLabel* Label3;
  QLabel* Label5;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit9;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QFrame* Panel1;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label9;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QMenu* File1;
  QAction* Exit1;
  QAction* Help1;
  QAction* WemloHomePage1;

  parvion::CalculatorSession session_;
  // Turns true at the first paint and stays so.
  bool iconSet_ = false;
};
