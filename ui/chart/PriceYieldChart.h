// SPDX-License-Identifier: MIT
#pragma once

#include <QChartView>
#include <QObject>

#include "PriceYieldPlot.h"

class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The price-yield curve, the bond's point on it and the tangent there, with labelled axes.
class PriceYieldChart : public QChartView, public PriceYieldPlot {
  Q_OBJECT

 public:
  explicit PriceYieldChart(QWidget* parent);

  QWidget* Widget() override { return this; }
  void Plot(const parvion::PriceYieldCurve& curve) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FollowPalette();

  QLineSeries* curve_;
  QLineSeries* tangent_;
  QScatterSeries* bond_;
  QValueAxis* yieldAxis_;
  QValueAxis* priceAxis_;
};

// The library's entry: QPluginLoader makes one, and the worksheet asks it for each chart.
class PriceYieldChartFactory : public QObject, public PriceYieldPlotFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID PriceYieldPlotFactoryIid)
  Q_INTERFACES(PriceYieldPlotFactory)

 public:
  PriceYieldPlot* Create(QWidget* parent) override { return new PriceYieldChart(parent); }
};
