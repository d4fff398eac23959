#include "FloorWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

namespace {

QFont Bold(int pixelSize) {
  QFont font("Arial");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

struct Row {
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

  const Row inputs[] = {{"Bond Par Value....$", "1000"},
                        {"Coupon Rate....%", "5.25"},
                        {"Payment Frequency....", "2"},
                        {"Maturity Date....", "8/1/2030"},
                        {"Current Market Rate....%", "4.68"}};
  int top = 67;
  for (const Row& row : inputs) {
    const bool coupon = &row == &inputs[1];
    auto* label = new QLabel(row.caption, client);
    label->setGeometry(24, top + 5, 260, 19);
    label->setFont(Bold(16));
    auto* edit = new QLineEdit(row.text, client);
    edit->setGeometry(287, top, 113, 27);
    edit->setFont(Bold(16));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    edit->setPalette(palette);
    if (coupon) couponBox_ = edit;
    top += 44;
  }

  auto* panel = new QFrame(client);
  panel->setGeometry(13, 291, 397, 137);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  QPalette panelPalette = panel->palette();
  panelPalette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  panelPalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  panel->setPalette(panelPalette);
  const Row results[] = {
      {"Clean Bond Price....$", "1027"}, {"Accrued Interest....$", "22"}, {"Dirty Bond Price....$", "1049"}};
  int resultTop = 18;
  for (const Row& row : results) {
    auto* label = new QLabel(row.caption, panel);
    label->setGeometry(16, resultTop + 4, 250, 19);
    label->setFont(Bold(16));
    auto* edit = new QLineEdit(row.text, panel);
    edit->setGeometry(269, resultTop, 113, 27);
    edit->setFont(Bold(16));
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));
    palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0xFF));
    edit->setPalette(palette);
    resultTop += 37;
  }
  resize(424, 442 + menuBar()->sizeHint().height());
}
