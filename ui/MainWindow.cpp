// SPDX-License-Identifier: MIT
#include "MainWindow.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "AltLetterFilter.h"
#include "Announcer.h"
#include "BoxAccessible.h"
#include "FittedFont.h"
#include "FixedText.h"
#include "FormDesign.h"
#include "HomePage.h"
#include "MenuBarStyle.h"
#include "MessageBoxes.h"
#include "NumberText.h"
#include "SettingsLocation.h"
#include "ThisProgram.h"
#include "WindowPlacement.h"
#include "WorksheetFile.h"
#include "WorksheetWindow.h"

using parvion::Box;
using parvion::BoxColor;

namespace {

std::size_t Index(Box box) { return static_cast<std::size_t>(box); }

// Selected from the end back to the start, so that a text too long for its box shows its start.
void SelectWholeText(QLineEdit* edit) { edit->setSelection(edit->text().size(), -edit->text().size()); }

// Wayland keeps window positions to the compositor: a window can neither learn nor choose its place.
bool NativeWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

// An X11 window in a Wayland session goes where it asks unless the compositor places it as it likes;
// the place it then reports is the compositor's, not one to keep for the next start.
bool PositionIsTheWindowsOwn() { return !NativeWayland() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(parvion::ThisProgramsSettingsLocation(), parvion::SystemClock(), parent) {}

MainWindow::MainWindow(const std::string& settingsPath, const parvion::Clock& clock, QWidget* parent)
    : MainWindow(parvion::SettingsLocation{settingsPath, {}, {}}, clock, parent) {}

MainWindow::MainWindow(const parvion::SettingsLocation& settings, const parvion::Clock& clock,
                       QWidget* parent)
    : QMainWindow(parent),
      session_(*this, settings, clock),
      clock_(clock),
      worksheetFile_(parvion::WorksheetLocationFor(settings)) {
  setObjectName("mainWindow");
  setWindowTitle("Wemlo");
  [[maybe_unused]] static const bool boxesAndAnnouncerAccessible =
      (QAccessible::installFactory(BoxAccessible::Create),
       QAccessible::installFactory(Announcer::CreateAccessible), true);

  auto* menuBarStyle = new MenuBarStyle;
  menuBarStyle->setParent(menuBar());
  menuBar()->setStyle(menuBarStyle);
  // Alt with the underlined letter opens or runs each command from the keyboard.
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->setObjectName("fileMenu");
  exitAction_ = fileMenu_->addAction("E&xit");
  exitAction_->setObjectName("exitAction");
  // Between File and Help: the method and, under the market's, its day-count basis, as radio items.
  methodMenu_ = menuBar()->addMenu("&Method");
  methodMenu_->setObjectName("methodMenu");
  auto* methods = new QActionGroup(methodMenu_);
  estimateAction_ = methods->addAction("Calculator's &Estimate");
  estimateAction_->setObjectName("estimateAction");
  marketAction_ = methods->addAction("&Market Convention");
  marketAction_->setObjectName("marketAction");
  methodMenu_->addActions(methods->actions());
  dayCountMenu_ = methodMenu_->addMenu("&Day Count");
  dayCountMenu_->setObjectName("dayCountMenu");
  auto* bases = new QActionGroup(dayCountMenu_);
  for (const parvion::DayBasisRow& row : parvion::DayBases) {
    const int basis = parvion::Number(row.Basis);
    QAction* action = bases->addAction(QString("&%1  %2").arg(basis).arg(QString::fromLatin1(row.Caption)));
    action->setObjectName(QString("dayBasis%1Action").arg(basis));
    connect(action, &QAction::triggered, this, [this, &row] { session_.DayBasisChosen(row.Basis); });
    dayBasisActions_[static_cast<std::size_t>(basis)] = action;
  }
  dayCountMenu_->addActions(bases->actions());
  for (QAction* action : methods->actions() + bases->actions()) action->setCheckable(true);
  methodMenu_->addSeparator();
  worksheetAction_ = methodMenu_->addAction("Bond &Worksheet…");
  worksheetAction_->setObjectName("worksheetAction");
  connect(worksheetAction_, &QAction::triggered, this, &MainWindow::OpenWorksheet);
  connect(estimateAction_, &QAction::triggered, this, [this] { session_.MarketMethodChosen(false); });
  connect(marketAction_, &QAction::triggered, this, [this] { session_.MarketMethodChosen(true); });
  helpAction_ = menuBar()->addAction("&Help");
  helpAction_->setObjectName("helpAction");
  homePageAction_ = menuBar()->addAction("&Wemlo Home Page");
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
  announcer_ = new Announcer(client);

  const DesignedBoxes boxes = MakeBoxes(client);
  edits_ = boxes.Edits;
  resultsPanel_ = boxes.ResultsPanel;
  for (const Box result : parvion::ResultBoxes) BoxEdit(result)->installEventFilter(this);

  // Beneath the results it names; shown under the market's method only, so that the estimate's
  // window is as it always was. A label, so a screen reader reads it with the panel.
  methodCaption_ = new QLabel(resultsPanel_);
  methodCaption_->setObjectName("methodCaption");
  methodCaption_->setGeometry(16, 119, 250, 15);
  QFont captionFont = ArialBold(12);
  captionFont.setBold(false);
  methodCaption_->setFont(captionFont);
  methodCaption_->setTextFormat(Qt::PlainText);
  // Black on the panel's grey: its designed navy is too faint at this size.
  SetColor(methodCaption_, QPalette::WindowText, Qt::black);
  methodCaption_->hide();

  for (std::size_t i = 1; i < std::size(BoxTabOrder); ++i)
    setTabOrder(BoxEdit(BoxTabOrder[i - 1]), BoxEdit(BoxTabOrder[i]));

  // Every change the user makes, by keyboard, mouse, undo or assistive technology, comes in here;
  // SetBoxText holds back the signal for the program's own changes, whose handlers the session runs.
  auto* altLetterFilter = new AltLetterFilter(this);
  for (const Box box : parvion::InputBoxes) {
    connect(BoxEdit(box), &QLineEdit::textChanged, this, [this, box] { session_.BoxChanged(box); });
    BoxEdit(box)->installEventFilter(altLetterFilter);
  }

  // A form of fixed layout: of a fixed size, which tiling window managers float at that size
  // instead of stretching it into a tile.
  setFixedSize(424, 442 + menuBar()->sizeHint().height());
  requestedPosition_ = {-13, 194};
  move(requestedPosition_);

  QAccessible::installActivationObserver(this);
  session_.WindowCreated();
}

MainWindow::~MainWindow() { QAccessible::removeActivationObserver(this); }

void MainWindow::OpenWorksheet() {
  if (!worksheet_) {
    worksheet_ = std::make_unique<WorksheetWindow>(
        worksheetFile_, clock_, [this]() -> const parvion::SessionValues& { return session_.Values(); });
    connect(worksheet_.get(), &WorksheetWindow::closed, this, [this] { activateWindow(); });
  }
  worksheet_->ShowWorksheet();
}

std::string MainWindow::GetBoxText(Box box) const { return BoxEdit(box)->text().toStdString(); }

void MainWindow::SetBoxText(Box box, const std::string& text) {
  QLineEdit* edit = BoxEdit(box);
  const QSignalBlocker programChange(edit);
  edit->setText(QString::fromStdString(text));
  // A fixed-width box shows the start of a text too long for it, as a figure is read.
  edit->setCursorPosition(0);
  if (!edit->isReadOnly()) return;
  // A result has no box to scroll by hand: it shows whole, in a smaller font where it must.
  FitFontToText(*edit, ArialBold(16));
  resultsChanged_ = true;
}

void MainWindow::SelectAllText(Box box) { SelectWholeText(BoxEdit(box)); }

// Each date keystroke asks for a colour, nearly always the one the box has: only a change sets
// the palette, which the toolkit would otherwise propagate and repaint all the same.
void MainWindow::SetBoxColor(Box box, BoxColor color) {
  QLineEdit* edit = BoxEdit(box);
  const QColor base = color == BoxColor::Red ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::white);
  if (edit->palette().color(QPalette::Base) != base) SetColor(edit, QPalette::Base, base);
}

// An input's description is why it is red, which its tooltip shows too, and which a screen reader is
// told as the box turns red.
void MainWindow::SetBoxDescription(Box box, const std::string& description) {
  QLineEdit* edit = BoxEdit(box);
  const QString text = QString::fromStdString(description);
  // Each change raises an event: only a new description is set.
  if (edit->accessibleDescription() == text) return;
  if (!edit->isReadOnly()) {
    if (edit->accessibleDescription().isEmpty() || text.isEmpty()) Announce(edit->accessibleName(), text);
    // As a paragraph, which the tooltip wraps: a reason can be longer than the window is wide.
    edit->setToolTip(text.isEmpty() ? QString() : "<p>" + text.toHtmlEscaped() + "</p>");
  }
  edit->setAccessibleDescription(text);
}

void MainWindow::ShowPricing(const parvion::PricingChoice& pricing, const std::string& caption) {
  const bool market = pricing.Method == parvion::PricingMethod::Market;
  (market ? marketAction_ : estimateAction_)->setChecked(true);
  dayBasisActions_[static_cast<std::size_t>(parvion::Number(pricing.Basis))]->setChecked(true);
  dayCountMenu_->setEnabled(market);
  const QString text = QString::fromStdString(caption);
  if (methodCaption_->text() != text) Announce("method", text);
  methodCaption_->setText(text);
  methodCaption_->setVisible(!caption.empty());
}

// What a screen reader hears of the results is worked out only where one listens: each result's
// description, and the figures told once they change.
void MainWindow::ResultsShown() {
  const bool changed = std::exchange(resultsChanged_, false);
  if (!QAccessible::isActive()) return;
  DescribeResults();
  if (!changed) return;
  QStringList results;
  for (const Box result : parvion::ResultBoxes) {
    if (!BoxEdit(result)->text().isEmpty())
      results << BoxEdit(result)->accessibleName() + " " + BoxEdit(result)->text();
  }
  Announce("results", results.join(", "));
}

void MainWindow::DescribeResults() {
  for (const Box result : parvion::ResultBoxes) {
    const QString description = QString::fromStdString(session_.ResultDescription(result));
    // Each change raises an event: only a new description is set.
    if (BoxEdit(result)->accessibleDescription() != description)
      BoxEdit(result)->setAccessibleDescription(description);
  }
}

// A screen reader that starts after the window finds the results described.
void MainWindow::accessibilityActiveChanged(bool active) {
  if (active) DescribeResults();
}

// Whether a change is told: to assistive technology, of the window on screen.
bool MainWindow::Heard() const { return isVisible() && QAccessible::isActive(); }

void MainWindow::Announce(const QString& subject, const QString& text) {
  if (Heard()) announcer_->Say(subject, text);
}

void MainWindow::ShowWarning(const std::string& message) {
  AfterTheCall([this, text = QString::fromStdString(message)] {
    ShowMessageBox(this, QMessageBox::Warning, "Warning", text);
  });
}

void MainWindow::Beep() {
  AfterTheCall([] { QApplication::beep(); });
}

// A box runs an event loop of its own until dismissed: shown inside a change that assistive technology
// made, it would hold that call, and the screen reader with it. Once the window is up, a warning and its
// beep come as soon as the change has returned, in the order asked; before, there is no such call.
void MainWindow::AfterTheCall(std::function<void()> step) {
  if (!isVisible()) {
    step();
    return;
  }
  stepsAfterTheCall_.push_back(std::move(step));
  if (stepsAfterTheCall_.size() == 1)
    QMetaObject::invokeMethod(this, &MainWindow::RunStepsAfterTheCall, Qt::QueuedConnection);
}

void MainWindow::RunStepsAfterTheCall() {
  while (!stepsAfterTheCall_.empty()) {
    const std::function<void()> step = std::move(stepsAfterTheCall_.front());
    stepsAfterTheCall_.pop_front();
    step();
  }
}

void MainWindow::ShowError(const std::string& message, const std::string& detail) {
  ShowFailure(this, message, detail);
}

// A window not yet on screen (a box of start-up is open) is where the session asked for it.
std::optional<parvion::WindowPosition> MainWindow::Position() const {
  if (!PositionIsTheWindowsOwn() || !isVisible()) return std::nullopt;
  return parvion::WindowPosition{y(), x()};
}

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
  if (NativeWayland()) return;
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
  BoxEdit(Box::ParValue)->setFocus();
  SelectWholeText(BoxEdit(Box::ParValue));
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (!painted_) {
    painted_ = true;
    emit firstPainted();
  }
}

void MainWindow::SaveSettings() {
  session_.SaveSettings();
  if (worksheet_) worksheet_->SaveWorksheet();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A failed save is reported inside; the window closes all the same. The worksheet closes with it,
  // saving its own.
  session_.WindowClosing();
  if (worksheet_) worksheet_->close();
  event->accept();
}

// Each result box tells its result to the cent, from the session's unrounded figure.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QMainWindow::eventFilter(watched, event);
  Box result = Box::DirtyPrice;
  if (watched == BoxEdit(Box::CleanPrice)) result = Box::CleanPrice;
  if (watched == BoxEdit(Box::AccruedInterest)) result = Box::AccruedInterest;
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                     QString::fromStdString(session_.ResultHoverText(result)),
                     static_cast<QWidget*>(watched));
  return true;
}

void MainWindow::Exit() { close(); }

void MainWindow::ShowHelpWindow() { emit helpRequested(); }

void MainWindow::OpenHomePage() {
  OpenInBrowser(QString(HomePage), this, [this] { ReportHomePageUnopened(); });
}

// The address is shown where no browser could open it, so the user can still visit it.
void MainWindow::ReportHomePageUnopened() {
  ShowMessageBox(this, QMessageBox::Warning, "Warning",
                 QString("No web browser could open the home page:\n%1").arg(QString(HomePage)));
}

QLineEdit* MainWindow::BoxEdit(Box box) const { return edits_[Index(box)]; }
