// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "WorksheetView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

// The worksheet's widgets, laid out: the bond's boxes and its day count, the three quotes, the
// figures, the line that says when they are kept, and below them the cash flows beside the chart's
// place. Each box is named by its caption, its reason line beneath it; the order of Tab is that of
// the boxes, the day count after the frequency, then the quotes, the figures and the table.
struct WorksheetForm {
  QWidget* Root;
  std::array<QLineEdit*, parvion::WorksheetBoxCount> Boxes;
  std::array<QLabel*, parvion::WorksheetBoxCount> Reasons;  // hidden while a box gives the bond
  std::array<QLineEdit*, parvion::WorksheetResultCount> Results;
  QComboBox* Basis;
  QLabel* Kept;  // hidden while the figures are the boxes'
  QTableView* CashFlows;
  QVBoxLayout* ChartPlace;
};

WorksheetForm MakeWorksheetForm();
