// SPDX-License-Identifier: MIT
#pragma once

#include <QtPlugin>

#include "PriceYieldCurve.h"

class QWidget;

// The worksheet's price-yield chart as the window sees it. The chart is drawn by a library of its
// own, loaded when a worksheet first opens (ChartLoader.h), so that the calculator's start-up never
// loads the charting toolkit.
class PriceYieldPlot {
 public:
  virtual ~PriceYieldPlot() = default;
  virtual QWidget* Widget() = 0;
  // Draws the curve, and tells its description to assistive technology.
  virtual void Plot(const parvion::PriceYieldCurve& curve) = 0;
};

// What the chart's library offers: a plot whose widget its parent owns.
class PriceYieldPlotFactory {
 public:
  virtual ~PriceYieldPlotFactory() = default;
  virtual PriceYieldPlot* Create(QWidget* parent) = 0;
};

#define PriceYieldPlotFactoryIid "example.wemlo.parvion.PriceYieldPlotFactory/1"
Q_DECLARE_INTERFACE(PriceYieldPlotFactory, PriceYieldPlotFactoryIid)
