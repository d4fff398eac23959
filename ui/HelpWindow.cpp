// SPDX-License-Identifier: MIT
#include "HelpWindow.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <algorithm>

#include "HomePage.h"
#include "WindowPlacement.h"

namespace {

// The window as designed, and the memo's margins within it.
constexpr QSize DesignedSize(460, 700);
constexpr QMargins MemoMargins(14, 15, 29, 51);

// Told to assistive technology as the window it is: a plain widget would be a "filler".
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("HelpWindow") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : HelpWindow("Wemlo  Help", Text(), parent) {}

HelpWindow::HelpWindow(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window), text_(text), instructions_(new QPlainTextEdit(this)) {
  [[maybe_unused]] static const bool accessibleAsWindow =
      (QAccessible::installFactory(HelpWindowAccessible), true);
  setObjectName("helpWindow");
  setWindowTitle(title);
  setFixedSize(DesignedSize);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The help window never keeps the program running once the calculator has closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  instructions_->setObjectName("instructions");
  instructions_->setGeometry(rect().marginsRemoved(MemoMargins));
  instructions_->setAccessibleName("Instructions");
  instructions_->setReadOnly(true);
  // Selected with the mouse, or whole with Ctrl+A, and copied; no caret suggests editing. Keyboard
  // selection would draw a caret even at width 0 wherever the desktop scales by a fraction.
  instructions_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  instructions_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  instructions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instructions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = instructions_->palette();
  palette.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0));
  palette.setColor(QPalette::Text, Qt::black);
  instructions_->setPalette(palette);

  // As every help viewer closes; closing only hides it.
  auto* closeAction = new QAction(this);
  closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  connect(closeAction, &QAction::triggered, this, &QWidget::close);
  addAction(closeAction);
}

// The designed size where the screen has room for it; on a small or highly scaled screen the window
// shrinks to the available area, and its text wraps and scrolls.
void HelpWindow::FitToScreen() {
  // Made now where not yet shown: the platform then tells the frame it will add, where it knows it.
  winId();
  const QSize frame = frameGeometry().size() - size();
  const QSize fitted = DesignedSize.boundedTo(screen()->availableGeometry().size() - frame);
  setFixedSize(fitted);
  instructions_->setGeometry(rect().marginsRemoved(MemoMargins));
  instructions_->setVerticalScrollBarPolicy(fitted == DesignedSize ? Qt::ScrollBarAlwaysOff
                                                                   : Qt::ScrollBarAsNeeded);
}

void HelpWindow::ShowHelp() {
  if (!shownBefore_) {
    // Dressed and filled on first use, so that it costs the calculator's start-up nothing: a font
    // lays out the memo and looks for its face. The designed face where the system has it; else
    // Liberation Sans, installed with the program, whose 13 px lines each fit the memo's width
    // and all 41 its height.
    QFont font;
    font.setFamilies({"MS Sans Serif", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    setFont(font);
    instructions_->setPlainText(text_);
  }
  FitToScreen();
  if (!shownBefore_) {
    const QRect desktop = screen()->geometry();
    const QPoint centred(std::max(0, (desktop.width() - width()) / 2),
                         std::max(0, (desktop.height() - height()) / 2));
    // Wholly on the available area: never under the desktop's panels.
    const QSize frame = frameGeometry().size();
    move(ReachablePosition(centred, frame, frame.height(), {screen()->availableGeometry()}));
    shownBefore_ = true;
  }
  show();
  raise();
  activateWindow();
}

void HelpWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit closed();
}

QString HelpWindow::Text() {
  const QStringList lines = {
      "",
      "                       INSTRUCTIONS FOR PARVION",
      "",
      "  This utility calculates the current market value of a bond based",
      "  upon the current market rate. The accrued interest is estimated",
      "  so that both the clean and dirty bond values can be presented.",
      "  The inputs are par value, coupon rate, coupon payment frequency,",
      "  maturity date and current market rate. The utility automatically",
      "  outputs clean bond price, accrued interest and dirty bond price.",
      "",
      "PROGRAM INPUTS:",
      "  You can revise inputs at any time.",
      "",
      "  1-Bond Par Value in dollars.",
      "  2-Coupon Rate in percent.",
      "  3-Coupon Payment Frequency (per year).",
      "  NOTE: Use \"0\" frequency to get price",
      "  for Zero-Coupon bond.",
      "  4-Bond Maturity Date (m/d/yy).",
      "  NOTE: Red date means unusable.",
      "  5-Current Market Rate in percent.",
      "",
      "PROGRAM RESULTS:",
      "",
      "  1-Clean Bond Price in dollars.",
      "  2-Accrued Interest in dollars.",
      "  3-Dirty Bond Price in dollars.",
      "",
      "  NOTE: Results are automatically revised as entries are changed.",
      "  The accrued interest calculation is a compromise between 30/360",
      "  and actual/actual day count conventions and gives a fair",
      "  estimate within a day or two.",
      "",
      "WEMLO GRAPHICS HOME PAGE:",
      "    " + QString(HomePage),
      "",
      "WEMLO GRAPHICS EMAIL:",
      "    " + QString(SupportEmail),
      "METHOD MENU: Calculator's Estimate (the default, as above),",
      "  Market Convention (as markets price; a red box: no price), and",
      "  Bond Worksheet (every figure of one bond, cash flows, a chart).",
  };
  return lines.join('\n');
}
