// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

#include "View.h"

namespace parvion {

// A window that draws nothing: it keeps what the session sets, starting from the texts the main
// window is designed with. Tests derive from it to record what they look at.
class MemoryView : public View {
 public:
  std::string GetBoxText(Box box) const override { return texts.at(box); }
  void SetBoxText(Box box, const std::string& text) override { texts[box] = text; }
  void SelectAllText(Box) override {}
  void SetBoxColor(Box box, BoxColor color) override { colors[box] = color; }
  void SetBoxDescription(Box box, const std::string& description) override {
    descriptions[box] = description;
  }
  void ShowPricing(const PricingChoice& shown, const std::string& shownCaption) override {
    pricing = shown;
    caption = shownCaption;
  }
  void ResultsShown() override {}
  void ShowWarning(const std::string&) override {}
  void Beep() override {}
  void ShowError(const std::string&, const std::string&) override {}
  std::optional<WindowPosition> Position() const override {
    if (!positionKnown) return std::nullopt;
    return WindowPosition{top, left};
  }
  void SetTop(int value) override { top = value; }
  void SetLeft(int value) override { left = value; }

  std::map<Box, std::string> texts = {{Box::ParValue, "10,000"},    {Box::CouponRate, "5.50"},
                                      {Box::PaymentFrequency, "2"}, {Box::MaturityDate, "3-15-16"},
                                      {Box::MarketRate, "4.5"},     {Box::CleanPrice, "8,710"},
                                      {Box::AccruedInterest, "89"}, {Box::DirtyPrice, "8,799"}};
  std::map<Box, BoxColor> colors;
  std::map<Box, std::string> descriptions;
  PricingChoice pricing;
  std::string caption;
  int top = 194;  // the designed position
  int left = -13;
  bool positionKnown = true;  // false: a platform that keeps window positions to itself
};

}  // namespace parvion
