#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolTip>
#include <QUrl>

#include "HomePage.h"
#include "NumberText.h"
#include "SettingsFile.h"
#include "WindowIcon.h"
#include "WindowPlacement.h"

using parvion::Box;
using parvion::BoxColor;

namespace {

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

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setFont(ArialBold(16));
  return label;
}

// A box is announced by its label's words, without the dot leaders and the unit sign.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                    QLabel* label) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setGeometry(geometry);
  edit->setFont(ArialBold(16));
  // The text colour is fixed with the background, so a dark desktop's light text never lands on white.
  SetColor(edit, QPalette::Base, Qt::white);
  SetColor(edit, QPalette::Text, Qt::black);
  label->setBuddy(edit);
  static const QRegularExpression leaders(R"(\.{2,}[$%]?)");
  edit->setAccessibleName(label->text().replace(leaders, " ").simplified());
  return edit;
}

// Selected from the end back to the start, so that a text too long for its box shows its start.
void SelectWholeText(QLineEdit* edit) { edit->setSelection(edit->text().size(), -edit->text().size()); }

std::string SettingsBesideExecutable() {
  return parvion::SettingsPathFor(QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(SettingsBesideExecutable(), parvion::SystemClock(), parent) {}

MainWindow::MainWindow(const std::string& settingsPath, const parvion::Clock& clock, QWidget* parent)
    : QMainWindow(parent), session_(*this, settingsPath, clock) {
  setObjectName("mainWindow");
  setWindowTitle("Wemlo");

  fileMenu_ = menuBar()->addMenu("File");
  fileMenu_->setObjectName("fileMenu");
  exitAction_ = fileMenu_->addAction("Exit");
  exitAction_->setObjectName("exitAction");
  helpAction_ = menuBar()->addAction("Help");
  helpAction_->setObjectName("helpAction");
  homePageAction_ = menuBar()->addAction("Wemlo Home Page");
  homePageAction_->setObjectName("homePageAction");
  connect(exitAction_, &QAction::triggered, this, &MainWindow::Exit);
  connect(helpAction_, &QAction::triggered, this, &MainWindow::ShowHelpWindow);
  connect(homePageAction_, &QAction::triggered, this, &MainWindow::OpenHomePage);

  auto* client = new QWidget(this);
  client->setFixedSize(424, 442);
  setCentralWidget(client);

  titleLabel_ = new QLabel("Parvion", client);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setGeometry(120, 11, 184, 37);
  QFont titleFont = ArialBold(32);
  titleFont.setUnderline(true);
  titleLabel_->setFont(titleFont);
  titleLabel_->setAlignment(Qt::AlignCenter);

  parValueLabel_ = MakeLabel(client, "parValueLabel", "Bond Par Value.................................$",
                             {24, 72, 259, 19});
  couponRateLabel_ =
      MakeLabel(client, "couponRateLabel", "Coupon Rate (percent)..................%", {24, 114, 261, 19});
  paymentFrequencyLabel_ =
      MakeLabel(client, "paymentFrequencyLabel", "Payment Frequency (per year)........", {24, 157, 261, 19});
  maturityDateLabel_ =
      MakeLabel(client, "maturityDateLabel", "Maturity Date...........format (m/d/yy)", {24, 204, 257, 19});
  marketRateLabel_ =
      MakeLabel(client, "marketRateLabel", "Current Market Rate.......................%", {24, 247, 260, 19});
  parValueEdit_ = MakeEdit(client, "parValueEdit", "10,000", {287, 67, 113, 27}, parValueLabel_);
  couponRateEdit_ = MakeEdit(client, "couponRateEdit", "5.50", {287, 111, 113, 27}, couponRateLabel_);
  paymentFrequencyEdit_ =
      MakeEdit(client, "paymentFrequencyEdit", "2", {287, 155, 113, 27}, paymentFrequencyLabel_);
  maturityDateEdit_ =
      MakeEdit(client, "maturityDateEdit", "3-15-16", {287, 199, 113, 27}, maturityDateLabel_);
  marketRateEdit_ = MakeEdit(client, "marketRateEdit", "4.5", {287, 243, 113, 27}, marketRateLabel_);

  resultsPanel_ = new QFrame(client);
  resultsPanel_->setObjectName("resultsPanel");
  resultsPanel_->setGeometry(13, 291, 397, 137);
  resultsPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  resultsPanel_->setAutoFillBackground(true);
  SetColor(resultsPanel_, QPalette::Window, QColor(0x80, 0x80, 0x80));
  SetColor(resultsPanel_, QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  cleanPriceLabel_ = MakeLabel(resultsPanel_, "cleanPriceLabel",
                               "Clean Bond Price...........................$", {16, 22, 250, 19});
  accruedInterestLabel_ = MakeLabel(resultsPanel_, "accruedInterestLabel",
                                    "Accrued Interest.............................$", {16, 58, 250, 19});
  dirtyPriceLabel_ = MakeLabel(resultsPanel_, "dirtyPriceLabel",
                               "Dirty Bond Price.............................$", {16, 98, 250, 19});
  cleanPriceEdit_ = MakeEdit(resultsPanel_, "cleanPriceEdit", "8,710", {269, 18, 113, 27}, cleanPriceLabel_);
  accruedInterestEdit_ =
      MakeEdit(resultsPanel_, "accruedInterestEdit", "89", {269, 55, 113, 27}, accruedInterestLabel_);
  dirtyPriceEdit_ = MakeEdit(resultsPanel_, "dirtyPriceEdit", "8,799", {269, 93, 113, 27}, dirtyPriceLabel_);
  for (QLineEdit* result : {cleanPriceEdit_, accruedInterestEdit_, dirtyPriceEdit_}) {
    result->setReadOnly(true);
    result->setFocusPolicy(Qt::StrongFocus);
    SetColor(result, QPalette::Base, QColor(0x00, 0xFF, 0xFF));
    SetColor(result, QPalette::Text, QColor(0x00, 0x00, 0xFF));
    result->installEventFilter(this);
  }

  setTabOrder(parValueEdit_, cleanPriceEdit_);
  setTabOrder(cleanPriceEdit_, accruedInterestEdit_);
  setTabOrder(accruedInterestEdit_, dirtyPriceEdit_);
  setTabOrder(dirtyPriceEdit_, couponRateEdit_);
  setTabOrder(couponRateEdit_, paymentFrequencyEdit_);
  setTabOrder(paymentFrequencyEdit_, maturityDateEdit_);
  setTabOrder(maturityDateEdit_, marketRateEdit_);

  // Every change the user makes, by keyboard, mouse, undo or assistive technology, comes in here;
  // SetBoxText holds back the signal for the program's own changes, whose handlers the session runs.
  connect(parValueEdit_, &QLineEdit::textChanged, this, [this] { session_.ParValueChanged(); });
  connect(couponRateEdit_, &QLineEdit::textChanged, this, [this] { session_.CouponRateChanged(); });
  connect(paymentFrequencyEdit_, &QLineEdit::textChanged, this,
          [this] { session_.PaymentFrequencyChanged(); });
  connect(maturityDateEdit_, &QLineEdit::textChanged, this, [this] { session_.MaturityDateChanged(); });
  connect(marketRateEdit_, &QLineEdit::textChanged, this, [this] { session_.MarketRateChanged(); });
  // Decoding the icon's pictures takes several milliseconds: the window goes on screen first, and
  // the icon is set when the event loop next turns after the first paint.
  iconTimer_.setSingleShot(true);
  iconTimer_.setInterval(0);
  connect(&iconTimer_, &QTimer::timeout, this, [this] { setWindowIcon(WindowIcon()); });
  // The desktop session is ending: save as a close would; the session manager ends the run after.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { session_.SaveSettings(); });

  // Resizable by a few pixels only.
  const int menuHeight = menuBar()->sizeHint().height();
  setMinimumSize(424, 442 + menuHeight);
  setMaximumSize(432, 449 + menuHeight);
  resize(424, 442 + menuHeight);
  requestedPosition_ = {-13, 194};
  move(requestedPosition_);

  session_.WindowCreated();
}

std::string MainWindow::GetBoxText(Box box) const { return BoxEdit(box)->text().toStdString(); }

void MainWindow::SetBoxText(Box box, const std::string& text) {
  QLineEdit* edit = BoxEdit(box);
  const QSignalBlocker programChange(edit);
  edit->setText(QString::fromStdString(text));
  // A fixed-width box shows the start of a text too long for it, as a figure is read.
  edit->setCursorPosition(0);
}

void MainWindow::SelectAllText(Box box) { SelectWholeText(BoxEdit(box)); }

// Each date keystroke asks for a colour, nearly always the one the box has: only a change sets
// the palette, which the toolkit would otherwise propagate and repaint all the same.
void MainWindow::SetBoxColor(Box box, BoxColor color) {
  QLineEdit* edit = BoxEdit(box);
  const QColor base = color == BoxColor::Red ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::white);
  if (edit->palette().color(QPalette::Base) != base) SetColor(edit, QPalette::Base, base);
}

void MainWindow::ShowWarning(const std::string& message) {
  ShowMessage(QMessageBox::Warning, "Warning", QString::fromStdString(message));
}

void MainWindow::Beep() { QApplication::beep(); }

// The application's display of a failure: titled with the application, ending in a full stop.
void MainWindow::ShowError(const std::string& message) {
  QString text = QString::fromStdString(message);
  if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
  ShowMessage(QMessageBox::Critical, QCoreApplication::applicationName(), text);
}

// A message can quote the settings file: shown as it is, it never turns into markup, links or images.
void MainWindow::ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int MainWindow::Top() const { return y(); }

int MainWindow::Left() const { return x(); }

void MainWindow::SetTop(int top) {
  requestedPosition_.setY(top);
  MoveWithinReach();
}

void MainWindow::SetLeft(int left) {
  requestedPosition_.setX(left);
  MoveWithinReach();
}

// A stored position can lie off every screen (a monitor since removed, a hand-edited file); the
// window then goes where its title and menu bar can be reached.
void MainWindow::MoveWithinReach() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  const QRect frame = frameGeometry();
  const int titleHeight = geometry().top() - frame.top();
  move(ReachablePosition(requestedPosition_, frame.size(), titleHeight + menuBar()->sizeHint().height(),
                         areas));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Restoring from the task bar is spontaneous and reloads nothing.
  if (event->spontaneous()) return;
  session_.WindowShown();
  // The box that has focus as the window appears counts as entered: typing replaces its text.
  parValueEdit_->setFocus();
  SelectWholeText(parValueEdit_);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (!iconRequested_) {
    iconRequested_ = true;
    iconTimer_.start();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A failed save is reported inside; the window closes all the same.
  session_.WindowClosing();
  event->accept();
}

// Each result box tells its result to the cent, from the session's unrounded figure.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QMainWindow::eventFilter(watched, event);
  const parvion::SessionValues& values = session_.Values();
  long double result = values.DirtyPrice;
  if (watched == cleanPriceEdit_) result = values.CleanPrice;
  if (watched == accruedInterestEdit_) result = values.AccruedInterest;
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                     QString::number(parvion::ToNearestDouble(result), 'f', 2),
                     static_cast<QWidget*>(watched));
  return true;
}

void MainWindow::Exit() { close(); }

void MainWindow::ShowHelpWindow() { emit helpRequested(); }

void MainWindow::OpenHomePage() { QDesktopServices::openUrl(QUrl(HomePage)); }

QLineEdit* MainWindow::BoxEdit(Box box) const {
  switch (box) {
    case Box::ParValue:
      return parValueEdit_;
    case Box::CouponRate:
      return couponRateEdit_;
    case Box::PaymentFrequency:
      return paymentFrequencyEdit_;
    case Box::MaturityDate:
      return maturityDateEdit_;
    case Box::MarketRate:
      return marketRateEdit_;
    case Box::CleanPrice:
      return cleanPriceEdit_;
    case Box::AccruedInterest:
      return accruedInterestEdit_;
    case Box::DirtyPrice:
      return dirtyPriceEdit_;
  }
  return parValueEdit_;
}
