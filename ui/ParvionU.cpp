/*
 * Takes a bond's figures in five input boxes and shows its clean price, accrued interest and dirty
 * price in three read-only ones. An edit by the user calls the session's handler for that box, and
 * the session reaches the boxes through the View overrides, which find the widget with BoxEdit.
 * The window does no bond arithmetic itself; it only rounds the session's figures for the
 * tooltips. The session is also told of the window's life: FormCreate at the end of construction,
 * FormShow when the program shows it, FormClose when it closes.
 */
#include "ParvionU.h"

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
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "HomePage.h"
#include "NumberText.h"
#include "SettingsFile.h"

using parvion::Box;
using parvion::BoxColor;

namespace {

// Sized in pixels, not points, because the boxes and labels sit at fixed pixel positions and must
// not grow with the screen's resolution setting. Where Arial is absent, the hint asks for another
// sans serif face.
QFont ArialBold(int pixelSize) {
  QFont font("Arial");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(true);
  // Whole-pixel advances, as the layout was measured with: the labels then fit their widths.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Changes one role in a copy of the widget's palette, so colours set by earlier calls stay.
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
  SetColor(edit, QPalette::Base, Qt::white);
  label->setBuddy(edit);
  static const QRegularExpression leaders(R"(\.{2,}[$%]?)");
  // text() returns a copy, so the label on screen keeps its dots. "Maturity Date...........format
  // (m/d/yy)" becomes "Maturity Date format (m/d/yy)"; where the dots end the text, simplified()
  // trims the space left behind.
  edit->setAccessibleName(label->text().replace(leaders, " ").simplified());
  return edit;
}

// Needs the application object to exist already, as applicationFilePath() depends on it.
std::string SettingsBesideExecutable() {
  return parvion::SettingsPathFor(QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace

TParvionF::TParvionF(QWidget* parent)
    : TParvionF(SettingsBesideExecutable(), parvion::SystemClock(), parent) {}

TParvionF::TParvionF(const std::string& settingsPath, const parvion::Clock& clock, QWidget* parent)
    : QMainWindow(parent), session_(*this, settingsPath, clock) {
  setObjectName("ParvionF");
  setWindowTitle("Wemlo");

  File1 = menuBar()->addMenu("File");
  File1->setObjectName("File1");
  Exit1 = File1->addAction("Exit");
  Exit1->setObjectName("Exit1");
  Help1 = menuBar()->addAction("Help");
  Help1->setObjectName("Help1");
  WemloHomePage1 = menuBar()->addAction("Wemlo Home Page");
  WemloHomePage1->setObjectName("WemloHomePage1");
  connect(Exit1, &QAction::triggered, this, &TParvionF::Exit1Click);
  connect(Help1, &QAction::triggered, this, &TParvionF::Help1Click);
  connect(WemloHomePage1, &QAction::triggered, this, &TParvionF::WemloHomePage1Click);

  auto* client = new QWidget(this);
  client->setFixedSize(424, 442);
  setCentralWidget(client);

  Label1 = new QLabel("Parvion", client);
  Label1->setObjectName("Label1");
  Label1->setGeometry(120, 11, 184, 37);
  QFont titleFont = ArialBold(32);
  titleFont.setUnderline(true);
  Label1->setFont(titleFont);
  Label1->setAlignment(Qt::AlignCenter);

  Label2 = MakeLabel(client, "Label2", "Bond Par Value.................................$", {24, 72, 259, 19});
  Label4 = MakeLabel(client, "Label4", "Coupon Rate (percent)..................%", {24, 114, 261, 19});
  Label12 = MakeLabel(client, "Label12", "Payment Frequency (per year)........", {24, 157, 261, 19});
  Label3 = MakeLabel(client, "Label3", "Maturity Date...........format (m/d/yy)", {24, 204, 257, 19});
  Label5 = MakeLabel(client, "Label5", "Current Market Rate.......................%", {24, 247, 260, 19});
  // The labels come first because MakeEdit makes the box its label's buddy and takes the
  // accessible name from the label's text.
  Edit1 = MakeEdit(client, "Edit1", "10,000", {287, 67, 113, 27}, Label2);
  Edit2 = MakeEdit(client, "Edit2", "5.50", {287, 111, 113, 27}, Label4);
  Edit9 = MakeEdit(client, "Edit9", "2", {287, 155, 113, 27}, Label12);
  Edit6 = MakeEdit(client, "Edit6", "3-15-16", {287, 199, 113, 27}, Label3);
  Edit7 = MakeEdit(client, "Edit7", "4.5", {287, 243, 113, 27}, Label5);

  Panel1 = new QFrame(client);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(13, 291, 397, 137);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  SetColor(Panel1, QPalette::Window, QColor(0x80, 0x80, 0x80));
  // The labels made on the panel below inherit this dark blue for their text.
  SetColor(Panel1, QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  // Positions from here on are relative to the panel, which starts at (13, 291): this label's (16,
  // 22) is (29, 313) in the client area.
  Label6 = MakeLabel(Panel1, "Label6", "Clean Bond Price...........................$", {16, 22, 250, 19});
  Label7 = MakeLabel(Panel1, "Label7", "Accrued Interest.............................$", {16, 58, 250, 19});
  Label9 = MakeLabel(Panel1, "Label9", "Dirty Bond Price.............................$", {16, 98, 250, 19});
  Edit3 = MakeEdit(Panel1, "Edit3", "8,710", {269, 18, 113, 27}, Label6);
  Edit4 = MakeEdit(Panel1, "Edit4", "89", {269, 55, 113, 27}, Label7);
  Edit5 = MakeEdit(Panel1, "Edit5", "8,799", {269, 93, 113, 27}, Label9);
  // Read-only boxes still take the focus, so a result can be selected and copied. The event filter
  // gives them their tooltips.
  for (QLineEdit* result : {Edit3, Edit4, Edit5}) {
    result->setReadOnly(true);
    result->setFocusPolicy(Qt::StrongFocus);
    SetColor(result, QPalette::Base, QColor(0x00, 0xFF, 0xFF));
    SetColor(result, QPalette::Text, QColor(0x00, 0x00, 0xFF));
    result->installEventFilter(this);
  }

  // Tab goes from the par value through the three results and then to the other inputs. Each call
  // puts its second box right after its first, so the calls must run in the order of the chain.
  setTabOrder(Edit1, Edit3);
  setTabOrder(Edit3, Edit4);
  setTabOrder(Edit4, Edit5);
  setTabOrder(Edit5, Edit2);
  setTabOrder(Edit2, Edit9);
  setTabOrder(Edit9, Edit6);
  setTabOrder(Edit6, Edit7);

  // Only what the user types comes in here; the session runs the handlers for its own changes.
  connect(Edit1, &QLineEdit::textEdited, this, [this] { session_.Edit1Change(); });
  connect(Edit2, &QLineEdit::textEdited, this, [this] { session_.Edit2Change(); });
  connect(Edit9, &QLineEdit::textEdited, this, [this] { session_.Edit9Change(); });
  connect(Edit6, &QLineEdit::textEdited, this, [this] { session_.Edit6Change(); });
  connect(Edit7, &QLineEdit::textEdited, this, [this] { session_.Edit7Change(); });

  // Resizable by a few pixels only.
  const int menuHeight = menuBar()->sizeHint().height();
  // The size hint is used because the menu bar has not been laid out yet; its entries must be
  // added before this. With a menu bar 22 pixels high, the window ranges from 424 x 464 to 432 x
  // 471.
  setMinimumSize(424, 442 + menuHeight);
  setMaximumSize(432, 449 + menuHeight);
  resize(424, 442 + menuHeight);
  move(-13, 194);

  // Comes last because session_ was handed this window before the body ran: only now do the box
  // pointers, connections and starting position exist for it to work with.
  session_.FormCreate();
}

std::string TParvionF::GetBoxText(Box box) const { return BoxEdit(box)->text().toStdString(); }

// setText() doesn't emit textEdited, so text written by the session does not come back to it as a
// user's edit.
void TParvionF::SetBoxText(Box box, const std::string& text) {
  BoxEdit(box)->setText(QString::fromStdString(text));
}

void TParvionF::SelectAllText(Box box) { BoxEdit(box)->selectAll(); }

// Any colour but Red gives white, so a result box passed here would lose its cyan background.
void TParvionF::SetBoxColor(Box box, BoxColor color) {
  SetColor(BoxEdit(box), QPalette::Base,
           color == BoxColor::Red ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::white));
}

void TParvionF::ShowWarning(const std::string& message) {
  // Modal: the call returns to the session only once the user has dismissed the box.
  QMessageBox::warning(this, "Warning", QString::fromStdString(message));
}

void TParvionF::Beep() { QApplication::beep(); }

// The application's display of a failure: titled with the application, ending in a full stop.
void TParvionF::ShowError(const std::string& message) {
  QString text = QString::fromStdString(message);
  if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
  box.exec();
}

int TParvionF::Top() const { return y(); }

int TParvionF::Left() const { return x(); }

// Moves one coordinate and keeps the other, so SetTop and SetLeft can be called in either order:
// from (-13, 194), SetTop(50) gives (-13, 50).
void TParvionF::SetTop(int top) { move(x(), top); }

void TParvionF::SetLeft(int left) { move(left, y()); }

void TParvionF::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Restoring from the task bar is spontaneous and reloads nothing.
  if (!event->spontaneous()) session_.FormShow();
}

void TParvionF::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // Loading the icon's image support takes several milliseconds: the window goes on screen first.
  if (!iconSet_) {
    // Set before the timer fires, so further paints don't queue the load again. The zero delay
    // runs it once control is back in the event loop, outside this paint.
    iconSet_ = true;
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(":/parvion.svg")); });
  }
}

// File, Exit arrives here too, through close(), so both ways out run FormClose.
void TParvionF::closeEvent(QCloseEvent* event) {
  // A failed save is reported inside; the window closes all the same.
  session_.FormClose();
  event->accept();
}

// Each result box tells its result to the cent, from the session's unrounded figure.
bool TParvionF::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QMainWindow::eventFilter(watched, event);
  const parvion::SessionValues& values = session_.Values();
  // The filter is installed on the three result boxes only, so a box that is neither Edit3 nor
  // Edit4 is Edit5, the dirty price.
  long double result = values.DirtyPrice;
  if (watched == Edit3) result = values.CleanPrice;
  if (watched == Edit4) result = values.AccruedInterest;
  // Always two decimals and no thousands separators: 1234.567 shows as 1234.57.
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                     QString::number(parvion::ToNearestDouble(result), 'f', 2),
                     static_cast<QWidget*>(watched));
  return true;
}

void TParvionF::Exit1Click() { close(); }

void TParvionF::Help1Click() { emit helpRequested(); }

void TParvionF::WemloHomePage1Click() { QDesktopServices::openUrl(QUrl(HomePage)); }

// The one place that ties a Box to its widget; a new Box value needs a case here, or it falls
// through to Edit1.
QLineEdit* TParvionF::BoxEdit(Box box) const {
  switch (box) {
    case Box::Edit1:
      return Edit1;
    case Box::Edit2:
      return Edit2;
    case Box::Edit9:
      return Edit9;
    case Box::Edit6:
      return Edit6;
    case Box::Edit7:
      return Edit7;
    case Box::Edit3:
      return Edit3;
    case Box::Edit4:
      return Edit4;
    case Box::Edit5:
      return Edit5;
  }
  return Edit1;
}
