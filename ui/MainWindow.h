// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QMainWindow>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CalculatorSession.h"
#include "View.h"

class Announcer;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class WorksheetWindow;

// The calculator window: it lays out the boxes, forwards each change the user makes to the session,
// and carries out what the session asks of it through View.
class MainWindow : public QMainWindow, public parvion::View, public QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  // Keeps its settings where the program's user keeps them: beside the program or in their config folder.
  explicit MainWindow(QWidget* parent = nullptr);
  MainWindow(const std::string& settingsPath, const parvion::Clock& clock, QWidget* parent = nullptr);
  MainWindow(const std::string& settingsPath, const parvion::Clock&& clock,
             QWidget* parent = nullptr) = delete;
  MainWindow(const parvion::SettingsLocation& settings, const parvion::Clock& clock,
             QWidget* parent = nullptr);
  MainWindow(const parvion::SettingsLocation& settings, const parvion::Clock&& clock,
             QWidget* parent = nullptr) = delete;
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  std::string GetBoxText(parvion::Box box) const override;
  void SetBoxText(parvion::Box box, const std::string& text) override;
  void SelectAllText(parvion::Box box) override;
  void SetBoxColor(parvion::Box box, parvion::BoxColor color) override;
  void SetBoxDescription(parvion::Box box, const std::string& description) override;
  void ShowPricing(const parvion::PricingChoice& pricing, const std::string& caption) override;
  void ResultsShown() override;
  void ShowWarning(const std::string& message) override;
  void Beep() override;
  void ShowError(const std::string& message, const std::string& detail) override;
  std::optional<parvion::WindowPosition> Position() const override;
  void SetTop(int top) override;
  void SetLeft(int left) override;

  // Saves what the window holds, as a close does, and leaves it open; the worksheet's too.
  void SaveSettings();
  // Method, Bond Worksheet: the worksheet, made the first time with the calculator's bond or the one it
  // stored, then independent.
  void OpenWorksheet();

 signals:
  void helpRequested();
  void firstPainted();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accessibilityActiveChanged(bool active) override;

 private:
  void Exit();
  void ShowHelpWindow();
  void OpenHomePage();
  void ReportHomePageUnopened();
  void AfterTheCall(std::function<void()> step);
  void RunStepsAfterTheCall();
  void MoveWithinReach();
  void DescribeResults();
  bool Heard() const;
  void Announce(const QString& subject, const QString& text);
  QLineEdit* BoxEdit(parvion::Box box) const;

  QLabel* titleLabel_;
  QFrame* resultsPanel_;
  std::array<QLineEdit*, parvion::BoxCount> edits_{};  // in the order of parvion::Box
  QMenu* fileMenu_;
  QAction* exitAction_;
  QMenu* methodMenu_;
  QAction* estimateAction_;
  QAction* marketAction_;
  QMenu* dayCountMenu_;
  std::array<QAction*, parvion::DayBasisCount> dayBasisActions_{};  // numbered as the bases
  QAction* worksheetAction_;
  QLabel* methodCaption_;
  Announcer* announcer_;
  QAction* helpAction_;
  QAction* homePageAction_;

  QPoint requestedPosition_;  // as the session set it; the window sits there when it can be reached
  parvion::CalculatorSession session_;
  const parvion::Clock& clock_;
  parvion::SettingsLocation worksheetFile_;
  std::unique_ptr<WorksheetWindow> worksheet_;  // made when first opened
  bool painted_ = false;
  bool resultsChanged_ = false;                          // a result's text, since the results were last shown
  std::deque<std::function<void()>> stepsAfterTheCall_;  // warnings and beeps, in the order asked
};
