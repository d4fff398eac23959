// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class PriceYieldPlot;
class QWidget;

// A price-yield chart from the chart's library, which sits at the same place relative to the program
// in the build and where it is installed; the library is loaded the first time, and stays. Where it
// cannot be loaded (a copy of the program without it), nothing, and why in `failure`.
PriceYieldPlot* LoadPriceYieldPlot(QWidget* parent, QString& failure);
