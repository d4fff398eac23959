// SPDX-License-Identifier: MIT
#include "WorksheetForm.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using parvion::WorksheetBox;

namespace {

// Builds the worksheet's widgets and returns pointers to those the window works with.
// MakeWorksheetForm creates the root and hands one WorksheetForm to the group functions, which
// fill in their part of it while laying out their grids. Boxes and their reason lines share an
// index, the numeric value of WorksheetBox; results use that of their own enum. Widgets start
// without a parent and get one through the layouts, so the root ends up owning them, and whoever
// takes the root owns the lot. No signals are connected here.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A caption and its box, the box named by the caption for a screen reader.
QLabel* Caption(const QString& text, QWidget* box) {
  auto* caption = new QLabel(text);
  // The box must exist before its caption, which is why callers create it first.
  caption->setBuddy(box);
  box->setAccessibleName(text);
  return caption;
}

QLineEdit* Box(const char* name, bool readOnly) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  box->setReadOnly(readOnly);
  // Room for a date with a four-digit year or a price to six decimals, whatever the face.
  box->setMinimumWidth(QFontMetrics(box->font()).horizontalAdvance("0000000.000000") + 12);
  if (readOnly) box->setAlignment(Qt::AlignRight);
  return box;
}

QLabel* ReasonLine() {
  auto* reason = new QLabel;
  // Plain text shows a reason containing < or & as written instead of reading it as markup.
  reason->setTextFormat(Qt::PlainText);
  reason->setWordWrap(true);
  // A hidden label takes no height, so the row beneath a box opens up only when there is a reason
  // to show.
  reason->hide();
  return reason;
}

// Object names for the tests and the screenshots: "parEdit", "yieldEdit", ...
constexpr const char* BoxNames[] = {"parEdit",        "couponEdit",     "frequencyEdit",  "settlementEdit",
                                    "maturityEdit",   "redemptionEdit", "issueEdit",      "firstCouponEdit",
                                    "lastCouponEdit", "yieldEdit",      "cleanPriceEdit", "dirtyPriceEdit"};
// BoxNames is indexed by WorksheetBox, so its order must follow the enum; this check catches a
// wrong count, not a wrong order.
static_assert(std::size(BoxNames) == parvion::WorksheetBoxCount);

// A group of boxes, each with its reason line spanning the row beneath it.
void AddBoxes(QGridLayout* grid, WorksheetForm& form, std::initializer_list<WorksheetBox> boxes) {
  for (const WorksheetBox box : boxes) {
    const auto i = static_cast<std::size_t>(box);
    // Each box starts at the first unused row r, with its reason at r + 1. The frequency also puts
    // the day count at r + 2, so the next box starts at r + 3.
    const int row = grid->rowCount();
    form.Boxes[i] = Box(BoxNames[i], false);
    grid->addWidget(Caption(Text(parvion::RowOf(box).Caption), form.Boxes[i]), row, 0);
    grid->addWidget(form.Boxes[i], row, 1);
    form.Reasons[i] = ReasonLine();
    // "parEdit" gives "parReason".
    form.Reasons[i]->setObjectName(QString(BoxNames[i]).replace("Edit", "Reason"));
    grid->addWidget(form.Reasons[i], row + 1, 0, 1, 2);
    if (box == WorksheetBox::Frequency) {
      form.Basis = new QComboBox;
      form.Basis->setObjectName("basisBox");
      // Items must stand in the order of their numbers, from 0: WorksheetWindow selects a basis by
      // using Number(basis) as the index, and turns a chosen index back with DayBasisNumbered.
      for (const parvion::DayBasisRow& basis : parvion::DayBases)
        form.Basis->addItem(QString("%1  %2").arg(parvion::Number(basis.Basis)).arg(Text(basis.Caption)));
      grid->addWidget(Caption("Day Count", form.Basis), row + 2, 0);
      grid->addWidget(form.Basis, row + 2, 1);
    }
  }
}

QGroupBox* BondGroup(WorksheetForm& form) {
  auto* group = new QGroupBox("Bond");
  auto* grid = new QGridLayout(group);
  // These nine boxes and QuoteGroup's three fill the twelve places. One left out of both would
  // stay null, and the window connects to every box.
  AddBoxes(grid, form,
           {WorksheetBox::Par, WorksheetBox::Coupon, WorksheetBox::Frequency, WorksheetBox::Settlement,
            WorksheetBox::Maturity, WorksheetBox::Redemption, WorksheetBox::Issue, WorksheetBox::FirstCoupon,
            WorksheetBox::LastCoupon});
  // The empty row after the last takes the spare height, keeping the boxes together at the top.
  grid->setRowStretch(grid->rowCount(), 1);
  return group;
}

QGroupBox* QuoteGroup(WorksheetForm& form) {
  auto* group = new QGroupBox("Quote: the box typed last prices the bond");
  auto* grid = new QGridLayout(group);
  AddBoxes(grid, form, {WorksheetBox::Yield, WorksheetBox::CleanPrice, WorksheetBox::DirtyPrice});
  return group;
}

// In two columns, the prices first.
QGroupBox* FiguresGroup(WorksheetForm& form) {
  auto* group = new QGroupBox("Figures");
  auto* grid = new QGridLayout(group);
  form.Kept = new QLabel;
  form.Kept->setObjectName("keptLine");
  form.Kept->setTextFormat(Qt::PlainText);
  form.Kept->setWordWrap(true);
  form.Kept->hide();
  // Rounded up, so an odd count puts the extra figure in the first column. With 15 results half
  // would be 8, and index 9 would go to row 1, caption in column 2 and box in column 3.
  const int half = static_cast<int>((parvion::WorksheetResultCount + 1) / 2);
  for (const parvion::WorksheetResultRow& row : parvion::WorksheetResults) {
    const int index = static_cast<int>(row.Result);
    const auto i = static_cast<std::size_t>(index);
    form.Results[i] = Box("", true);
    form.Results[i]->setObjectName(QString("result%1Edit").arg(index));
    grid->addWidget(Caption(Text(row.Caption), form.Results[i]), index % half, (index / half) * 2);
    grid->addWidget(form.Results[i], index % half, (index / half) * 2 + 1);
  }
  // The figures use rows 0 to half - 1, so this line sits directly below them, across both pairs
  // of columns.
  grid->addWidget(form.Kept, half, 0, 1, 4);
  grid->setRowStretch(half + 1, 1);
  return group;
}

QTableView* CashFlowTable() {
  auto* table = new QTableView;
  table->setObjectName("cashFlowTable");
  table->setAccessibleName("Cash Flows");
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table->setTabKeyNavigation(false);  // Tab leaves the table; the arrow keys move in it
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(QFontMetrics(table->font()).height() + 6);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setMinimumSize(420, 200);
  return table;
}

}  // namespace

WorksheetForm MakeWorksheetForm() {
  WorksheetForm form{};
  form.Root = new QWidget;
  auto* column = new QVBoxLayout(form.Root);
  auto* top = new QHBoxLayout;
  top->addWidget(BondGroup(form));
  auto* right = new QVBoxLayout;
  right->addWidget(QuoteGroup(form));
  right->addWidget(FiguresGroup(form), 1);
  top->addLayout(right, 1);
  // The groups gain the root as their parent here, when their layout joins one that belongs to it.
  column->addLayout(top);

  auto* bottom = new QSplitter(Qt::Horizontal);
  bottom->setChildrenCollapsible(false);
  form.CashFlows = CashFlowTable();
  bottom->addWidget(form.CashFlows);
  // Left empty: WorksheetWindow::PlaceChart adds the chart, or a line saying why there is none.
  auto* chartPlace = new QWidget;
  form.ChartPlace = new QVBoxLayout(chartPlace);
  form.ChartPlace->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(chartPlace);
  // Index 1 is the chart's place, which takes the extra width as the window grows.
  bottom->setStretchFactor(1, 1);
  column->addWidget(bottom, 1);
  return form;
}
