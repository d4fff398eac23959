// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <array>

class QLineEdit;

// What any Qt calculator of this shape costs: the same menu, captions, boxes, panel, sizes, fonts
// and colours, and three result texts written as an input changes, with no calculation, no settings
// file and no help window. Its boxes have the calculator's object names.
class FloorWindow : public QMainWindow {
 public:
  FloorWindow();

 private:
  void ShowResults();

  QLineEdit* parValueBox_ = nullptr;
  std::array<QLineEdit*, 3> results_{};
};
