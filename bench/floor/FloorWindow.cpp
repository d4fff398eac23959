// SPDX-License-Identifier: MIT
#include "FloorWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalBlocker>
#include <cmath>

namespace {

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
// whatever the screen's DPI.
QFont Bold(int pixelSize) {
  QFont font("Arial");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// A caption at labelLeft and its box at boxLeft, on one row at top in parent.
QLineEdit* LabelledBox(QWidget* parent, const char* name, const char* caption, const char* text,
                       int labelLeft, int labelWidth, int boxLeft, int top) {
  auto* label = new QLabel(caption, parent);
  // The caption is 19 high beside a box of 27, so 4 down centres it on the box.
  label->setGeometry(labelLeft, top + 4, labelWidth, 19);
  label->setFont(Bold(16));
  auto* edit = new QLineEdit(text, parent);
  // The keystroke benchmark finds its box by this name through findChild and uses the result
  // unchecked, so a renamed box would give it a null pointer.
  edit->setObjectName(name);
  edit->setGeometry(boxLeft, top, 113, 27);
  edit->setFont(Bold(16));
  return edit;
}

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

struct Row {
  const char* name;
  const char* caption;
  const char* text;
};

}  // namespace

FloorWindow::FloorWindow() {
  setWindowTitle("Floor");
  menuBar()->addMenu("File")->addAction("Exit");
  menuBar()->addAction("Help");
  menuBar()->addAction("Wemlo Home Page");
  auto* client = new QWidget(this);
  client->setFixedSize(424, 442);
  setCentralWidget(client);
  auto* title = new QLabel("Parvion", client);
  title->setGeometry(120, 11, 184, 37);
  QFont titleFont = Bold(32);
  titleFont.setUnderline(true);
  title->setFont(titleFont);

  const Row inputs[] = {{"parValueEdit", "Bond Par Value.................................$", "1000"},
                        {"couponRateEdit", "Coupon Rate (percent)..................%", "5.25"},
                        {"paymentFrequencyEdit", "Payment Frequency (per year)........", "2"},
                        {"maturityDateEdit", "Maturity Date...........format (m/d/yy)", "8/1/2030"},
                        {"marketRateEdit", "Current Market Rate.......................%", "4.68"}};
  int top = 67;
  for (const Row& row : inputs) {
    QLineEdit* edit = LabelledBox(client, row.name, row.caption, row.text, 24, 260, 287, top);
    SetColor(edit, QPalette::Base, Qt::white);
    // Connected once the box has its text, so filling the window does not call ShowResults while
    // results_ is still null. Typing in any of the five inputs runs it, though it reads the par
    // value alone.
    connect(edit, &QLineEdit::textChanged, this, &FloorWindow::ShowResults);
    // The loop variable is a reference into the array, so its address tells which row this is.
    if (&row == &inputs[0]) parValueBox_ = edit;
    top += 44;
  }

  auto* panel = new QFrame(client);
  panel->setGeometry(13, 291, 397, 137);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  SetColor(panel, QPalette::Window, QColor(0x80, 0x80, 0x80));
  // The captions inherit this colour from the panel's palette.
  SetColor(panel, QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  const Row results[] = {{"cleanPriceEdit", "Clean Bond Price...........................$", "1027"},
                         {"accruedInterestEdit", "Accrued Interest.............................$", "22"},
                         {"dirtyPriceEdit", "Dirty Bond Price.............................$", "1049"}};
  int resultTop = 18;
  for (const Row& row : results) {
    QLineEdit* edit = LabelledBox(panel, row.name, row.caption, row.text, 16, 250, 269, resultTop);
    edit->setReadOnly(true);
    SetColor(edit, QPalette::Base, QColor(0x00, 0xFF, 0xFF));
    SetColor(edit, QPalette::Text, QColor(0x00, 0x00, 0xFF));
    // The row's offset in the array is its index: 0 clean, 1 accrued, 2 dirty. ShowResults writes
    // its texts in the same order.
    results_[&row - results] = edit;
    resultTop += 37;
  }
  // The menu bar takes its height above the client area, so it is added to the client's 442.
  resize(424, 442 + menuBar()->sizeHint().height());
}

// Stands in for the calculation, at no cost of its own: the results follow the par value, in the
// worked example's proportions. Like the calculator, it writes a result box only when its text
// changes, with the box's signals held and its start in view.
void FloorWindow::ShowResults() {
  // Text that is not a number reads as 0, and the results then show 0.
  const double parValue = parValueBox_->text().toDouble();
  const double clean = std::round(parValue * 1.0274);
  const double accrued = std::round(parValue * 0.0222);
  // The dirty price adds the rounded figures, so the three shown agree: a par value of 10000 gives
  // 10274, 222 and 10496.
  const double texts[] = {clean, accrued, clean + accrued};
  for (int i = 0; i < 3; ++i) {
    const QString text = QString::number(texts[i], 'f', 0);
    // A key in the coupon rate ends here for all three boxes, so no result is repainted.
    if (results_[i]->text() == text) continue;
    const QSignalBlocker programChange(results_[i]);
    results_[i]->setText(text);
    results_[i]->setCursorPosition(0);
  }
}
