// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>

#include "WorksheetView.h"

// The worksheet's cash flows for a table view: a row for each payment, then the total; each cell's
// text as the pricing core's figures are written (WorksheetFigures.h).
class CashFlowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  void Show(const parvion::CashFlowTable& table);
  const parvion::CashFlowTable& Table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  parvion::CashFlowTable table_;
};
