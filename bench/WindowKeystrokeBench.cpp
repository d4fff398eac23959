#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "FirstPaint.h"
#include "FloorWindow.h"
#include "MainWindow.h"

namespace {

// Microseconds per keystroke into box: the key processed and the box repainted. Keys alternate
// between key and Backspace, so the text goes back and forth.
double Keystrokes(QLineEdit* box, Qt::Key key, int count) {
  PaintWatcher paints(box);
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < count; ++i) {
    const int before = paints.Paints();
    QTest::keyClick(box, i % 2 == 0 ? key : Qt::Key_Backspace);
    while (paints.Paints() == before) QCoreApplication::processEvents();
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// Prints: <figure> <calculator median> <floor median> per kind of keystroke, rounds interleaved.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QTemporaryDir folder;
  MainWindow calculator(folder.filePath("parvion.fig").toStdString(), parvion::SystemClock());
  FloorWindow floor;
  calculator.show();
  floor.move(450, 0);
  floor.show();
  if (!QTest::qWaitForWindowExposed(&calculator) || !QTest::qWaitForWindowExposed(&floor)) return 1;
  auto* coupon = calculator.findChild<QLineEdit*>("couponRateEdit");
  coupon->setCursorPosition(coupon->text().size());
  floor.CouponBox()->setCursorPosition(floor.CouponBox()->text().size());

  constexpr int rounds = 21;
  constexpr int perRound = 40;
  // A trailing 0 leaves the rate and so the results as they were: only the typed box repaints.
  // A 6 changes the rate and, here, two of the results: three boxes repaint.
  for (const auto& [name, key] :
       {std::pair{"window_keystroke_us", Qt::Key_0}, std::pair{"window_keystroke_results_us", Qt::Key_6}}) {
    Keystrokes(coupon, key, perRound);  // warm-up
    Keystrokes(floor.CouponBox(), key, perRound);
    std::vector<double> ours;
    std::vector<double> floors;
    for (int round = 0; round < rounds; ++round) {
      ours.push_back(Keystrokes(coupon, key, perRound));
      floors.push_back(Keystrokes(floor.CouponBox(), key, perRound));
    }
    std::printf("%s %.1f %.1f\n", name, Median(ours), Median(floors));
  }
  return 0;
}
