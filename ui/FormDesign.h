// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <array>

#include "View.h"

class QFrame;
class QLineEdit;
class QWidget;

// The calculator's form as designed, at 96 pixels per inch.
QFont ArialBold(int pixelSize);
void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);

struct DesignedBoxes {
  std::array<QLineEdit*, parvion::BoxCount> Edits;  // in the order of parvion::Box
  QFrame* ResultsPanel;
};

// The five input boxes on the form, then the panel with the three results, each box with its
// caption, as designed.
DesignedBoxes MakeBoxes(QWidget* form);

// The first box, then the results, then the other inputs.
inline constexpr parvion::Box BoxTabOrder[] = {parvion::Box::ParValue,        parvion::Box::CleanPrice,
                                               parvion::Box::AccruedInterest, parvion::Box::DirtyPrice,
                                               parvion::Box::CouponRate,      parvion::Box::PaymentFrequency,
                                               parvion::Box::MaturityDate,    parvion::Box::MarketRate};
