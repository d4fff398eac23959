// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Pricing.h"

namespace parvion {

// The main window's five input boxes, then its three read-only result boxes.
enum class Box {
  ParValue,
  CouponRate,
  PaymentFrequency,
  MaturityDate,
  MarketRate,
  CleanPrice,
  AccruedInterest,
  DirtyPrice  // the last: BoxCount counts to it
};
inline constexpr std::size_t BoxCount = static_cast<std::size_t>(Box::DirtyPrice) + 1;
inline constexpr Box InputBoxes[] = {Box::ParValue, Box::CouponRate, Box::PaymentFrequency, Box::MaturityDate,
                                     Box::MarketRate};
inline constexpr Box ResultBoxes[] = {Box::CleanPrice, Box::AccruedInterest, Box::DirtyPrice};
enum class BoxColor { White, Red };

// A window's place on the desktop: its frame's top and left edges.
struct WindowPosition {
  int Top = 0;
  int Left = 0;
};

constexpr std::string_view ToString(Box box) {
  switch (box) {
    case Box::ParValue:
      return "ParValue";
    case Box::CouponRate:
      return "CouponRate";
    case Box::PaymentFrequency:
      return "PaymentFrequency";
    case Box::MaturityDate:
      return "MaturityDate";
    case Box::MarketRate:
      return "MarketRate";
    case Box::CleanPrice:
      return "CleanPrice";
    case Box::AccruedInterest:
      return "AccruedInterest";
    case Box::DirtyPrice:
      return "DirtyPrice";
  }
  return "?";
}

// What the calculator session needs of its window.
class View {
 public:
  virtual ~View() = default;
  virtual std::string GetBoxText(Box box) const = 0;
  virtual void SetBoxText(Box box, const std::string& text) = 0;  // replaces the text only; raises no event
  virtual void SelectAllText(Box box) = 0;
  virtual void SetBoxColor(Box box, BoxColor color) = 0;
  // What assistive technology says about a box beyond its name and text (an input's also shows as its
  // tooltip); empty for nothing.
  virtual void SetBoxDescription(Box box, const std::string& description) = 0;
  // The method in force: the menu's checked items, and the caption that names the method where the
  // results are (empty for the estimate, whose window shows none).
  virtual void ShowPricing(const PricingChoice& pricing, const std::string& caption) = 0;
  // The results were worked out again: their figures, the method or why there are none may have
  // changed, and with them what the session's ResultDescription says of each.
  virtual void ResultsShown() = 0;
  virtual void ShowWarning(const std::string& message) = 0;  // modal "Warning" box; returns when dismissed
  virtual void Beep() = 0;
  // The application's error display: the message, and which file and step failed (may be empty).
  virtual void ShowError(const std::string& message, const std::string& detail) = 0;
  // Nothing where the platform can neither report nor set a window's position (Wayland).
  virtual std::optional<WindowPosition> Position() const = 0;
  virtual void SetTop(int top) = 0;
  virtual void SetLeft(int left) = 0;
};

}  // namespace parvion
