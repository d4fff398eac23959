// SPDX-License-Identifier: MIT
#include "ChartLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include "PriceYieldPlot.h"

PriceYieldPlot* LoadPriceYieldPlot(QWidget* parent, QString& failure) {
  // Loaders of one file share its library, which stays loaded: plots outlive the loader.
  QPluginLoader loader(QDir(QCoreApplication::applicationDirPath()).filePath(PARVION_CHART_LIBRARY));
  auto* factory = qobject_cast<PriceYieldPlotFactory*>(loader.instance());
  if (factory == nullptr) {
    failure = loader.errorString();
    return nullptr;
  }
  return factory->Create(parent);
}
