// SPDX-License-Identifier: MIT
#include "WorksheetWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "Announcer.h"
#include "BoxAccessible.h"
#include "CashFlowModel.h"
#include "ChartLoader.h"
#include "HelpWindow.h"
#include "MessageBoxes.h"
#include "PriceYieldPlot.h"
#include "WorksheetFigures.h"
#include "WorksheetHelp.h"

using parvion::WorksheetBox;

namespace {

std::size_t Index(WorksheetBox box) { return static_cast<std::size_t>(box); }

bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QString Caption(WorksheetBox box) {
  const std::string_view caption = parvion::RowOf(box).Caption;
  return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

}  // namespace

WorksheetWindow::WorksheetWindow(const parvion::SettingsLocation& file, const parvion::Clock& clock,
                                 CalculatorBond calculator, QWidget* parent)
    : QMainWindow(parent),
      form_(MakeWorksheetForm()),
      cashFlows_(new CashFlowModel(this)),
      calculator_(std::move(calculator)),
      session_(*this, file, clock) {
  [[maybe_unused]] static const bool boxesAndAnnouncerAccessible =
      (QAccessible::installFactory(BoxAccessible::Create),
       QAccessible::installFactory(Announcer::CreateAccessible), true);
  setObjectName("worksheetWindow");
  setWindowTitle("Bond Worksheet");
  // The calculator's close ends the run; the worksheet's only hides it.
  setAttribute(Qt::WA_QuitOnClose, false);
  MakeMenus();

  auto* scroll = new QScrollArea;
  // On a small or highly scaled screen the worksheet scrolls rather than cut a box off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from box to box, never to the scrolled area
  scroll->setWidget(form_.Root);
  setCentralWidget(scroll);
  announcer_ = new Announcer(form_.Root);
  form_.CashFlows->setModel(cashFlows_);
  auto* copy = new QAction(form_.CashFlows);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &WorksheetWindow::CopyCashFlows);
  form_.CashFlows->addAction(copy);
  PlaceChart();

  // Every change the user makes, by keyboard, paste, undo or assistive technology, comes in here;
  // SetBoxText holds back the signal for the session's own changes.
  for (std::size_t i = 0; i < parvion::WorksheetBoxCount; ++i) {
    const auto box = static_cast<WorksheetBox>(i);
    connect(form_.Boxes[i], &QLineEdit::textChanged, this, [this, box] { session_.BoxChanged(box); });
  }
  connect(form_.Basis, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (const std::optional<parvion::DayBasis> basis = parvion::DayBasisNumbered(index))
      session_.BasisChosen(*basis);
  });
  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < parvion::WorksheetBoxCount; ++i) {
    for (QWidget* next :
         {static_cast<QWidget*>(form_.Boxes[i]),
          i == Index(WorksheetBox::Frequency) ? static_cast<QWidget*>(form_.Basis) : nullptr}) {
      if (next == nullptr) continue;
      if (previous != nullptr) setTabOrder(previous, next);
      previous = next;
    }
  }
  for (QWidget* next :
       {static_cast<QWidget*>(form_.Results.front()), static_cast<QWidget*>(form_.CashFlows)}) {
    setTabOrder(next == form_.CashFlows ? form_.Results.back() : previous, next);
  }
  for (std::size_t i = 1; i < parvion::WorksheetResultCount; ++i)
    setTabOrder(form_.Results[i - 1], form_.Results[i]);
  if (chart_ != nullptr) setTabOrder(form_.CashFlows, chart_->Widget());
  session_.Open(calculator_());
}

WorksheetWindow::~WorksheetWindow() = default;

void WorksheetWindow::MakeMenus() {
  QMenu* worksheet = menuBar()->addMenu("&Worksheet");
  worksheet->setObjectName("worksheetMenu");
  QAction* take = worksheet->addAction("&Calculator's Bond");
  take->setObjectName("calculatorBondAction");
  connect(take, &QAction::triggered, this, [this] { session_.TakeBond(calculator_()); });
  QAction* copy = worksheet->addAction("C&opy Cash Flows");
  copy->setObjectName("copyCashFlowsAction");
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  connect(copy, &QAction::triggered, this, &WorksheetWindow::CopyCashFlows);
  worksheet->addSeparator();
  QAction* close = worksheet->addAction("C&lose");
  close->setObjectName("closeWorksheetAction");
  // As the help window closes.
  close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
  connect(close, &QAction::triggered, this, &QWidget::close);
  QAction* help = menuBar()->addAction("&Help");
  help->setObjectName("worksheetHelpAction");
  help->setShortcut(QKeySequence::HelpContents);
  connect(help, &QAction::triggered, this, &WorksheetWindow::ShowHelp);
}

// The chart comes from a library of its own; where it cannot be loaded, a line says so in its place.
void WorksheetWindow::PlaceChart() {
  QString failure;
  chart_ = LoadPriceYieldPlot(nullptr, failure);
  if (chart_ != nullptr) {
    form_.ChartPlace->addWidget(chart_->Widget());
    return;
  }
  auto* missing = new QLabel("The price-yield chart cannot be shown: " + failure);
  missing->setObjectName("chartMissing");
  missing->setTextFormat(Qt::PlainText);
  missing->setWordWrap(true);
  form_.ChartPlace->addWidget(missing);
}

void WorksheetWindow::ShowWorksheet() {
  if (!shownBefore_) {
    shownBefore_ = true;
    winId();  // made now: the platform then tells the frame it will add
    const QSize frame = frameGeometry().size() - size();
    resize(sizeHint().expandedTo({960, 720}).boundedTo(screen()->availableGeometry().size() - frame));
    // The box that has focus as the window appears counts as entered: typing replaces its text.
    Edit(WorksheetBox::Par)->setFocus();
    Edit(WorksheetBox::Par)->selectAll();
  }
  show();
  raise();
  activateWindow();
}

std::string WorksheetWindow::BoxText(WorksheetBox box) const { return Edit(box)->text().toStdString(); }

void WorksheetWindow::SetBoxText(WorksheetBox box, const std::string& text) {
  QLineEdit* edit = Edit(box);
  const QSignalBlocker programChange(edit);
  edit->setText(QString::fromStdString(text));
  edit->setCursorPosition(0);
}

// Red for the eye, the reason beneath the box and in its description for a screen reader, which is
// told it as the box turns red.
void WorksheetWindow::ShowFault(WorksheetBox box, const std::string& reason) {
  const QString text = QString::fromStdString(reason);
  QLabel* line = form_.Reasons[Index(box)];
  line->setText(text);
  line->setVisible(!text.isEmpty());
  Edit(box)->setAccessibleDescription(text);
  Edit(box)->setToolTip(text.isEmpty() ? QString() : "<p>" + text.toHtmlEscaped() + "</p>");
  faulty_[Index(box)] = !text.isEmpty();
  Restyle(box);
  if (isVisible() && QAccessible::isActive())
    announcer_->Say(Caption(box), text.isEmpty() ? text : Caption(box) + ": " + text);
}

void WorksheetWindow::ShowQuote(WorksheetBox quote) {
  quote_ = quote;
  for (const WorksheetBox box : parvion::QuoteBoxes) {
    Restyle(box);
    if (faulty_[Index(box)]) continue;
    Edit(box)->setAccessibleDescription(box == quote
                                            ? QString()
                                            : "Worked out from the " + Caption(quote) +
                                                  "; typing here quotes the " + Caption(box) + " instead");
  }
}

// A box is red while its text gives no bond; a quote not typed shows in italics on the window's
// ground, as what the typed one gives; the others keep the desktop's colours.
void WorksheetWindow::Restyle(WorksheetBox box) {
  QLineEdit* edit = Edit(box);
  QPalette palette = QApplication::palette(edit);
  const bool given =
      std::ranges::find(parvion::QuoteBoxes, box) != std::end(parvion::QuoteBoxes) && box != quote_;
  if (faulty_[Index(box)]) {
    palette.setColor(QPalette::Base, QColor(0xFF, 0x00, 0x00));
    palette.setColor(QPalette::Text, Qt::black);
  } else if (given) {
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  }
  if (edit->palette() != palette) edit->setPalette(palette);
  if (edit->font().italic() != given) {
    QFont font = edit->font();
    font.setItalic(given);
    edit->setFont(font);
  }
  QLabel* reason = form_.Reasons[Index(box)];
  QPalette reasonPalette = reason->palette();
  reasonPalette.setColor(QPalette::WindowText,
                         IsDark(palette) ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x20));
  reason->setPalette(reasonPalette);
}

void WorksheetWindow::ShowBasis(parvion::DayBasis basis) {
  const QSignalBlocker programChange(form_.Basis);
  form_.Basis->setCurrentIndex(parvion::Number(basis));
}

void WorksheetWindow::ShowFigures(const parvion::WorksheetFigures& figures) {
  for (std::size_t i = 0; i < parvion::WorksheetResultCount; ++i) {
    form_.Results[i]->setText(QString::fromStdString(figures.Results[i]));
    form_.Results[i]->setCursorPosition(0);
  }
  cashFlows_->Show(figures.CashFlows);
  if (chart_ != nullptr) chart_->Plot(figures.Chart);
}

void WorksheetWindow::ShowFiguresKept(const std::string& why) {
  const QString text = QString::fromStdString(why);
  if (form_.Kept->text() == text) return;
  form_.Kept->setText(text);
  form_.Kept->setVisible(!text.isEmpty());
  for (QLineEdit* result : form_.Results) result->setAccessibleDescription(text);
  form_.CashFlows->setAccessibleDescription(text);
}

void WorksheetWindow::ShowError(const std::string& message, const std::string& detail) {
  ShowFailure(this, message, detail);
}

void WorksheetWindow::CopyCashFlows() {
  QGuiApplication::clipboard()->setText(QString::fromStdString(parvion::TabSeparated(cashFlows_->Table())));
}

void WorksheetWindow::ShowHelp() {
  if (!help_) help_ = std::make_unique<HelpWindow>("Bond Worksheet  Help", WorksheetHelpText());
  help_->ShowHelp();
}

// A desktop that turns dark or light recolours the boxes, whose palettes are set.
void WorksheetWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  for (std::size_t i = 0; i < parvion::WorksheetBoxCount; ++i) Restyle(static_cast<WorksheetBox>(i));
}

void WorksheetWindow::closeEvent(QCloseEvent* event) {
  // A failed save is reported inside; the window closes all the same.
  session_.Save();
  QMainWindow::closeEvent(event);
  emit closed();
}
