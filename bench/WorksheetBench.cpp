// SPDX-License-Identifier: MIT
// The bond worksheet's keystroke and memory: a 30-year monthly bond (360 payments) in the calculator
// under the market's method, its window's keystroke timed first, then the worksheet opened on it and
// its yield typed into, each key timed until the worksheet has repainted its table and its chart.
// Prints:
//   calculator_keystroke_us <median>          the calculator's keystroke, as the user meets it beside
//   worksheet_open_ms <ms>                    the worksheet's first opening, its chart's library loaded
//   worksheet_keystroke_us <median> <p90> <rows>
//   peak_kib <calculator alone> <worksheet open>
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <vector>

#include "Abba.h"
#include "FirstPaint.h"
#include "FixedClock.h"
#include "MainWindow.h"
#include "WorksheetWindow.h"

namespace {

constexpr int Keystrokes = 400;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Microseconds for each key, a digit and Backspace in turn, until every watched widget has repainted.
std::vector<double> TimeKeys(QLineEdit* box, const std::vector<QWidget*>& repainted, int keys) {
  std::vector<PaintWatcher*> watchers;
  for (QWidget* widget : repainted) watchers.push_back(new PaintWatcher(widget));
  box->setFocus();
  box->setCursorPosition(box->text().size());
  std::vector<double> times;
  for (int i = 0; i < keys; ++i) {
    std::vector<int> before;
    for (const PaintWatcher* watcher : watchers) before.push_back(watcher->Paints());
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(box, i % 2 == 0 ? Qt::Key_1 : Qt::Key_Backspace);
    for (std::size_t w = 0; w < watchers.size(); ++w) {
      while (watchers[w]->Paints() == before[w]) QCoreApplication::processEvents();
    }
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
  }
  for (PaintWatcher* watcher : watchers) delete watcher;
  return times;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QTemporaryDir folder;
  QFile settings(folder.filePath("parvion.fig"));
  // Valued on the fixed clock's 1 January 2025: 360 monthly payments to 1 January 2055.
  if (!settings.open(QIODevice::WriteOnly) ||
      settings.write("10\r\n10\r\n1000\r\n5\r\n12\r\n1/1/2055\r\n4.5\r\nmarket 1\r\n") < 0)
    return 1;
  settings.close();
  const parvion::FixedClock clock;
  MainWindow calculator(folder.filePath("parvion.fig").toStdString(), clock);
  calculator.show();
  if (!QTest::qWaitForWindowExposed(&calculator)) return 1;
  const std::vector<double> calculatorKeys =
      TimeKeys(calculator.findChild<QLineEdit*>("parValueEdit"), {&calculator}, Keystrokes / 4);
  const long calculatorPeak = PeakKiB();

  QElapsedTimer opening;
  opening.start();
  calculator.OpenWorksheet();
  WorksheetWindow* worksheet = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<WorksheetWindow*>(window)) worksheet = found;
  }
  if (worksheet == nullptr || !QTest::qWaitForWindowExposed(worksheet)) return 1;
  const double openMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
  auto* table = worksheet->findChild<QTableView*>("cashFlowTable");
  // The chart's view draws on its viewport.
  auto* chartView = worksheet->findChild<QAbstractScrollArea*>("priceYieldChart");
  if (chartView == nullptr) return 1;
  QWidget* chart = chartView->viewport();
  TimeKeys(worksheet->findChild<QLineEdit*>("yieldEdit"), {table->viewport(), chart}, 20);  // warm-up
  const std::vector<double> worksheetKeys =
      TimeKeys(worksheet->findChild<QLineEdit*>("yieldEdit"), {table->viewport(), chart}, Keystrokes);

  std::printf("calculator_keystroke_us %.1f\n", Median(calculatorKeys));
  std::printf("worksheet_open_ms %.1f\n", openMs);
  std::printf("worksheet_keystroke_us %.1f %.1f %d\n", Median(worksheetKeys), Percentile(worksheetKeys, 0.9),
              table->model()->rowCount() - 1);
  std::printf("peak_kib %ld %ld\n", calculatorPeak, PeakKiB());
  return 0;
}
