// SPDX-License-Identifier: MIT
#include "PriceYieldChart.h"

#include <QEvent>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Draws a price-yield curve, its tangent and the bond's own point on one pair of axes. The
// constructor builds the three series and both axes once and hands them to the chart; each Plot
// call then replaces the points, refits the ranges and updates the spoken description. Colours are
// handled apart from data: they are set at construction and again when the palette changes, so a
// theme switch needs no new Plot.
bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

}  // namespace

PriceYieldChart::PriceYieldChart(QWidget* parent)
    : QChartView(parent),
      curve_(new QLineSeries),
      tangent_(new QLineSeries),
      bond_(new QScatterSeries),
      yieldAxis_(new QValueAxis),
      priceAxis_(new QValueAxis) {
  setObjectName("priceYieldChart");
  setAccessibleName("Price-Yield Chart");
  // Reached with Tab, where a screen reader reads its description.
  setFocusPolicy(Qt::StrongFocus);
  setRenderHint(QPainter::Antialiasing);
  setMinimumSize(320, 240);
  QChart* drawn = chart();
  // Each keystroke draws the new curve at once: an animation would show curves of earlier bonds.
  drawn->setAnimationOptions(QChart::NoAnimation);
  curve_->setName("Price");
  tangent_->setName("Tangent (modified duration)");
  bond_->setName("The bond");
  bond_->setMarkerSize(9);
  // The chart takes ownership of each series. The casts give the list one element type.
  for (QXYSeries* series :
       {static_cast<QXYSeries*>(curve_), static_cast<QXYSeries*>(tangent_), static_cast<QXYSeries*>(bond_)})
    drawn->addSeries(series);
  yieldAxis_->setTitleText("Yield (% a year)");
  // A line at each whole percentage point, wherever the bond's yield puts the ends of the range.
  yieldAxis_->setTickType(QValueAxis::TicksDynamic);
  yieldAxis_->setTickAnchor(0);
  yieldAxis_->setTickInterval(1);
  yieldAxis_->setLabelFormat("%.0f");
  priceAxis_->setLabelFormat("%.2f");
  drawn->addAxis(yieldAxis_, Qt::AlignBottom);
  drawn->addAxis(priceAxis_, Qt::AlignLeft);
  // Both the series and the axes must already be in the chart here, or attachAxis fails.
  for (QAbstractSeries* series : drawn->series()) {
    series->attachAxis(yieldAxis_);
    series->attachAxis(priceAxis_);
  }
  drawn->legend()->setAlignment(Qt::AlignBottom);
  FollowPalette();
}

void PriceYieldChart::Plot(const parvion::PriceYieldCurve& curve) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(curve.Points.size()));
  // Starting from the bond's own price keeps its point in range, even when the curve has no
  // points.
  double lowest = curve.Current.Price;
  double highest = curve.Current.Price;
  for (const parvion::CurvePoint& point : curve.Points) {
    points.append({point.Yield, point.Price});
    lowest = std::min(lowest, point.Price);
    highest = std::max(highest, point.Price);
  }
  curve_->replace(points);
  // The ends are read, not searched for, so the points must come in ascending order of yield.
  const double left = curve.Points.empty() ? curve.Current.Yield : curve.Points.front().Yield;
  const double right = curve.Points.empty() ? curve.Current.Yield : curve.Points.back().Yield;
  // With price 95 at yield 5 and slope -4, the tangent at yield 6 is 95 - 4 * 1 = 91.
  const auto onTangent = [&curve](double yield) {
    return curve.Current.Price + curve.Slope * (yield - curve.Current.Yield);
  };
  tangent_->replace({{left, onTangent(left)}, {right, onTangent(right)}});
  bond_->replace({{curve.Current.Yield, curve.Current.Price}});
  // The tangent's ends can lie beyond the curve's prices, and would be cut off without this.
  lowest = std::min({lowest, onTangent(left), onTangent(right)});
  highest = std::max({highest, onTangent(left), onTangent(right)});
  yieldAxis_->setRange(left, right);
  priceAxis_->setRange(lowest, highest);
  // Widens the range just set to round tick values, so it must follow setRange.
  priceAxis_->applyNiceNumbers();
  priceAxis_->setTitleText(curve.Kind == parvion::PriceKind::Clean ? "Clean price (per 100)"
                                                                   : "Dirty price (per 100)");
  setAccessibleDescription(QString::fromStdString(curve.Description));
}

void PriceYieldChart::changeEvent(QEvent* event) {
  QChartView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) FollowPalette();
}

// The desktop's light or dark colours; the tangent dashed in grey, apart from the curve's colour.
void PriceYieldChart::FollowPalette() {
  const bool dark = IsDark(palette());
  // The theme restyles every series, so the tangent's pen is changed only afterwards.
  chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  QPen dashed = tangent_->pen();
  dashed.setStyle(Qt::DashLine);
  dashed.setColor(dark ? QColor(0xC8, 0xC8, 0xC8) : QColor(0x50, 0x50, 0x50));
  tangent_->setPen(dashed);
}
