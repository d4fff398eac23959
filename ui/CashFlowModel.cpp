// SPDX-License-Identifier: MIT
#include "CashFlowModel.h"

#include <QFont>

#include "WorksheetFigures.h"

using parvion::CashFlowColumn;

// Takes a copy of the table, then tells the attached views either to start afresh or only to
// reread their cells, depending on whether the row count moves.
void CashFlowModel::Show(const parvion::CashFlowTable& table) {
  // The same number of payments keeps the rows, and where the keyboard is in them.
  if (table.Flows.size() != table_.Flows.size()) {
    // rowCount reads table_, so the assignment has to sit between the two reset calls: views must
    // not see a new count unannounced.
    beginResetModel();
    table_ = table;
    endResetModel();
    return;
  }
  table_ = table;
  // Only text is named as changed: alignment follows from the column and boldness from the row's
  // place after the payments, and neither moves while the number of payments stays.
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// A cell has no children, so a valid parent has no rows.
int CashFlowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(parvion::CashFlowRows(table_));
}

int CashFlowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(parvion::CashFlowColumnCount);
}

QVariant CashFlowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<CashFlowColumn>(index.column());
  const auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(parvion::CashFlowCell(table_, row, column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(column == CashFlowColumn::Date ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
      // With 4 payments, rows 0 to 3 keep the view's font and row 4, the total, is bold.
      if (row < table_.Flows.size()) return {};
      QFont total;
      total.setBold(true);
      return total;
    }
    default:
      return {};
  }
}

QVariant CashFlowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The range check also guards the caption lookup below.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  return QString::fromUtf8(
      parvion::CashFlowCaptions[static_cast<std::size_t>(section)].data(),
      static_cast<qsizetype>(parvion::CashFlowCaptions[static_cast<std::size_t>(section)].size()));
}
