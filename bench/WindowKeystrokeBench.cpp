// SPDX-License-Identifier: MIT
// Times a keystroke in the calculator's window against the same keystroke in the floor's, in
// ABBA quads with a second calculator window as the A/A control (bench/Abba.h). Prints, per kind
// of keystroke: <figure> <calculator us> <floor us> <ratio> <low> <high> <control> <quads>, the
// ratio's 95% interval between.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "Abba.h"
#include "FirstPaint.h"
#include "FixedClock.h"
#include "FloorWindow.h"
#include "MainWindow.h"

namespace {

// A key and Backspace, twice: about a millisecond, and the text ends as it began.
constexpr int KeysPerBlock = 4;

// Types into one box of a window and times it.
class Typist {
 public:
  Typist(const QWidget& window, const char* boxName, Qt::Key key)
      : box_(window.findChild<QLineEdit*>(boxName)), paints_(box_), key_(key) {
    box_->setCursorPosition(box_->text().size());
  }

  // Microseconds per keystroke over one block: each key processed and the window repainted.
  double operator()() {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < KeysPerBlock; ++i) {
      const int before = paints_.Paints();
      QTest::keyClick(box_, i % 2 == 0 ? key_ : Qt::Key_Backspace);
      while (paints_.Paints() == before) QCoreApplication::processEvents();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / KeysPerBlock;
  }

 private:
  QLineEdit* box_;
  PaintWatcher paints_;
  Qt::Key key_;
};

// The worked example (results 1027, 22 and 1049, as the floor shows), with the window at left.
std::string StoreWorkedExample(const QTemporaryDir& folder, const QString& name, int left) {
  const QString path = folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(QString("10\r\n%1\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n").arg(left).toLatin1());
  return path.toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QTemporaryDir folder;
  const parvion::FixedClock clock;
  MainWindow calculator(StoreWorkedExample(folder, "a.fig", 10), clock);
  MainWindow calculatorAgain(StoreWorkedExample(folder, "b.fig", 900), clock);
  FloorWindow floor;
  floor.move(450, 0);
  for (QWidget* window : {static_cast<QWidget*>(&calculator), static_cast<QWidget*>(&calculatorAgain),
                          static_cast<QWidget*>(&floor)}) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return 1;
  }

  // A trailing 0 in the coupon rate leaves the results as they were: only the typed box repaints.
  // A trailing 0 in the par value multiplies it by ten: the three results change too. Last, the
  // same under the market's method (Method, Market Convention), which values each coupon.
  const struct {
    const char* figure;
    const char* box;
    bool market;
  } kinds[] = {{"window_keystroke_us", "couponRateEdit", false},
               {"window_keystroke_results_us", "parValueEdit", false},
               {"window_keystroke_market_us", "parValueEdit", true}};
  for (const auto& kind : kinds) {
    if (kind.market) {
      for (const MainWindow* window : {&calculator, &calculatorAgain})
        window->findChild<QAction*>("marketAction")->trigger();
    }
    Typist ours(calculator, kind.box, Qt::Key_0);
    Typist oursAgain(calculatorAgain, kind.box, Qt::Key_0);
    Typist floors(floor, kind.box, Qt::Key_0);
    for (int i = 0; i < 10; ++i) {  // warm-up
      ours();
      oursAgain();
      floors();
    }
    const AbbaFigures figures = CompareAbba(400, 1600, std::ref(ours), std::ref(floors), std::ref(oursAgain));
    std::printf("%s %.1f %.1f %.3f %.3f %.3f %.3f %d\n", kind.figure, figures.a, figures.b, figures.ratio,
                figures.low, figures.high, figures.control, figures.quads);
  }
  return 0;
}
