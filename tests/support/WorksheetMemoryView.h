// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <vector>

#include "WorksheetView.h"

namespace parvion {

// A worksheet that draws nothing: it keeps what the session shows. The user's typing is SetBoxText
// followed by the session's BoxChanged, as the window does it.
class WorksheetMemoryView : public WorksheetView {
 public:
  std::string BoxText(WorksheetBox box) const override { return texts[Index(box)]; }
  void SetBoxText(WorksheetBox box, const std::string& text) override { texts[Index(box)] = text; }
  void ShowFault(WorksheetBox box, const std::string& reason) override { faults[Index(box)] = reason; }
  void ShowQuote(WorksheetBox shown) override { quote = shown; }
  void ShowBasis(DayBasis shown) override { basis = shown; }
  void ShowFigures(const WorksheetFigures& shown) override {
    figures = shown;
    ++figuresShown;
  }
  void ShowFiguresKept(const std::string& why) override { kept = why; }
  void ShowError(const std::string& message, const std::string& detail) override {
    errors.push_back(message + ": " + detail);
  }

  static std::size_t Index(WorksheetBox box) { return static_cast<std::size_t>(box); }
  std::string Result(WorksheetResult result) const {
    return figures.Results[static_cast<std::size_t>(result)];
  }

  std::array<std::string, WorksheetBoxCount> texts{};
  std::array<std::string, WorksheetBoxCount> faults{};
  WorksheetBox quote = WorksheetBox::Yield;
  DayBasis basis = DefaultDayBasis;
  WorksheetFigures figures;
  int figuresShown = 0;
  std::string kept;
  std::vector<std::string> errors;
};

}  // namespace parvion
