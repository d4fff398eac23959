// SPDX-License-Identifier: MIT
#include "FormDesign.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

using parvion::Box;

QFont ArialBold(int pixelSize) {
  QFont font("Arial");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(true);
  // Whole-pixel advances, as the layout was measured with: the labels then fit their widths.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  // Laid out for Arial's metrics: where the face found is wider (DejaVu Sans, with no Arial-metric face
  // installed), the caption is measured and drawn smaller until it fits whole. One pixel over is the
  // last glyph's side bearing, which clips no ink.
  QFont font = ArialBold(16);
  while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > geometry.width() + 1)
    font.setPixelSize(font.pixelSize() - 1);
  label->setFont(font);
  return label;
}

// A box with its caption, as designed: the object names are name + "Label" and name + "Edit".
struct BoxDesign {
  Box box;
  const char* name;
  const char* caption;
  QRect captionGeometry;
  const char* designedText;
  QRect geometry;
};

const BoxDesign InputDesigns[] = {
    {Box::ParValue,
     "parValue",
     "Bond Par Value.................................$",
     {24, 72, 259, 19},
     "10,000",
     {287, 67, 113, 27}},
    {Box::CouponRate,
     "couponRate",
     "Coupon Rate (percent)..................%",
     {24, 114, 261, 19},
     "5.50",
     {287, 111, 113, 27}},
    {Box::PaymentFrequency,
     "paymentFrequency",
     "Payment Frequency (per year)........",
     {24, 157, 261, 19},
     "2",
     {287, 155, 113, 27}},
    {Box::MaturityDate,
     "maturityDate",
     "Maturity Date...........format (m/d/yy)",
     {24, 204, 257, 19},
     "3-15-16",
     {287, 199, 113, 27}},
    {Box::MarketRate,
     "marketRate",
     "Current Market Rate.......................%",
     {24, 247, 260, 19},
     "4.5",
     {287, 243, 113, 27}},
};

// On the results panel.
const BoxDesign ResultDesigns[] = {
    {Box::CleanPrice,
     "cleanPrice",
     "Clean Bond Price...........................$",
     {16, 22, 250, 19},
     "8,710",
     {269, 18, 113, 27}},
    {Box::AccruedInterest,
     "accruedInterest",
     "Accrued Interest.............................$",
     {16, 58, 250, 19},
     "89",
     {269, 55, 113, 27}},
    {Box::DirtyPrice,
     "dirtyPrice",
     "Dirty Bond Price.............................$",
     {16, 98, 250, 19},
     "8,799",
     {269, 93, 113, 27}},
};

// A box is announced by its caption's words, without the dot leaders and the unit sign.
QLineEdit* MakeEdit(QWidget* parent, const BoxDesign& design) {
  QLabel* caption = MakeLabel(parent, QString(design.name) + "Label", design.caption, design.captionGeometry);
  auto* edit = new QLineEdit(design.designedText, parent);
  edit->setObjectName(QString(design.name) + "Edit");
  // Before the name: naming tells assistive technology, which then keeps the box as it found it.
  edit->setReadOnly(std::find(std::begin(parvion::InputBoxes), std::end(parvion::InputBoxes), design.box) ==
                    std::end(parvion::InputBoxes));
  edit->setGeometry(design.geometry);
  edit->setFont(ArialBold(16));
  // The text colour is fixed with the background, so a dark desktop's light text never lands on white.
  SetColor(edit, QPalette::Base, Qt::white);
  SetColor(edit, QPalette::Text, Qt::black);
  caption->setBuddy(edit);
  static const QRegularExpression leaders(R"(\.{2,}[$%]?)");
  const QString name = caption->text().replace(leaders, " ").simplified();
  edit->setAccessibleName(name);
  // A screen reader names a box by its caption, the box's label: the caption then reads as clean.
  caption->setAccessibleName(name);
  return edit;
}

}  // namespace

DesignedBoxes MakeBoxes(QWidget* form) {
  DesignedBoxes boxes{};
  for (const BoxDesign& design : InputDesigns)
    boxes.Edits[static_cast<std::size_t>(design.box)] = MakeEdit(form, design);
  auto* panel = new QFrame(form);
  panel->setObjectName("resultsPanel");
  panel->setGeometry(13, 291, 397, 137);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  SetColor(panel, QPalette::Window, QColor(0x80, 0x80, 0x80));
  SetColor(panel, QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  panel->setAccessibleName("Results");
  for (const BoxDesign& design : ResultDesigns) {
    QLineEdit* result = MakeEdit(panel, design);
    result->setFocusPolicy(Qt::StrongFocus);
    SetColor(result, QPalette::Base, QColor(0x00, 0xFF, 0xFF));
    SetColor(result, QPalette::Text, QColor(0x00, 0x00, 0xFF));
    boxes.Edits[static_cast<std::size_t>(design.box)] = result;
  }
  boxes.ResultsPanel = panel;
  return boxes;
}
