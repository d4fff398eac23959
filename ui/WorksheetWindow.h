// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "CalculatorSession.h"
#include "WorksheetForm.h"
#include "WorksheetSession.h"
#include "WorksheetView.h"

class Announcer;
class CashFlowModel;
class HelpWindow;
class PriceYieldPlot;
class QAction;

// The bond worksheet: a window of its own beside the calculator, not modal. It forwards each change
// the user makes to its session and shows what the session asks through WorksheetView.
class WorksheetWindow : public QMainWindow, public parvion::WorksheetView {
  Q_OBJECT

 public:
  // The calculator's bond as it stands, for the first opening and for Worksheet, Calculator's Bond.
  using CalculatorBond = std::function<const parvion::SessionValues&()>;

  WorksheetWindow(const parvion::SettingsLocation& file, const parvion::Clock& clock,
                  CalculatorBond calculator, QWidget* parent = nullptr);
  WorksheetWindow(const parvion::SettingsLocation& file, const parvion::Clock&& clock,
                  CalculatorBond calculator, QWidget* parent = nullptr) = delete;
  ~WorksheetWindow() override;
  WorksheetWindow(const WorksheetWindow&) = delete;
  WorksheetWindow& operator=(const WorksheetWindow&) = delete;

  // Shows the worksheet where it was, at a size the screen has room for the first time, and brings it
  // forward.
  void ShowWorksheet();
  void SaveWorksheet() { session_.Save(); }

  std::string BoxText(parvion::WorksheetBox box) const override;
  void SetBoxText(parvion::WorksheetBox box, const std::string& text) override;
  void ShowFault(parvion::WorksheetBox box, const std::string& reason) override;
  void ShowQuote(parvion::WorksheetBox quote) override;
  void ShowBasis(parvion::DayBasis basis) override;
  void ShowFigures(const parvion::WorksheetFigures& figures) override;
  void ShowFiguresKept(const std::string& why) override;
  void ShowError(const std::string& message, const std::string& detail) override;

 signals:
  // The user closed the window: the calculator takes the keyboard back, where no window manager would.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void MakeMenus();
  void PlaceChart();
  void Restyle(parvion::WorksheetBox box);
  void CopyCashFlows();
  void ShowHelp();
  QLineEdit* Edit(parvion::WorksheetBox box) const { return form_.Boxes[static_cast<std::size_t>(box)]; }

  WorksheetForm form_;
  CashFlowModel* cashFlows_;
  PriceYieldPlot* chart_ = nullptr;  // nothing where the chart's library could not be loaded
  Announcer* announcer_;
  std::unique_ptr<HelpWindow> help_;
  CalculatorBond calculator_;
  std::array<bool, parvion::WorksheetBoxCount> faulty_{};
  parvion::WorksheetBox quote_ = parvion::WorksheetBox::Yield;
  bool shownBefore_ = false;
  parvion::WorksheetSession session_;
};
