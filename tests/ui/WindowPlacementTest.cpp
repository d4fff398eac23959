// SPDX-License-Identifier: MIT
#include <QTest>

#include "StoredPositionRows.h"
#include "WindowPlacement.h"

namespace {

// The calculator's frame: 424 wide, 475 high, its title and menu bar in the top 50 pixels.
constexpr QSize Frame(424, 475);
constexpr int Header = 50;

const QRect Screen(0, 0, 1280, 1024);
// Starts where the first screen ends, at x = 1280, and reaches 56 pixels lower, so a point can be
// below one screen and still level with the other.
const QRect WideScreenOnTheRight(1280, 0, 1920, 1080);
// The far corner where the whole frame still fits the 1280 x 1024 screen.
constexpr QPoint FarCorner(1280 - 424, 1024 - 475);

}  // namespace

// Screens are passed in as plain rectangles, so layouts with one, two or no screens are tried
// without a display.
class WindowPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void reachablePosition_data() {
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");
    const QList<QRect> one = {Screen};
    const QList<QRect> two = {Screen, WideScreenOnTheRight};
    // FarEdge in a shared row stands for the last place where this frame fits, and is swapped for
    // a real coordinate on each axis separately.
    for (const parvion::StoredPositionRow& row : parvion::StoredPositionRows) {
      QTest::newRow(row.name) << one << QPoint(row.storedLeft, row.storedTop)
                              << QPoint(row.placedLeft == parvion::FarEdge ? FarCorner.x() : row.placedLeft,
                                        row.placedTop == parvion::FarEdge ? FarCorner.y() : row.placedTop);
    }
    // Kept by a header of 20 pixels, moved by this one of 50.
    QTest::newRow("header off the bottom edge") << one << QPoint(100, 1000) << QPoint(100, FarCorner.y());
    QTest::newRow("below a top panel")
        << QList<QRect>{QRect(0, 30, 1280, 994)} << QPoint(100, 10) << QPoint(100, 30);
    QTest::newRow("larger than the screen: top-left corner")
        << QList<QRect>{QRect(0, 0, 400, 300)} << QPoint(5000, 5000) << QPoint(0, 0);
    QTest::newRow("on the second screen: kept") << two << QPoint(1500, 100) << QPoint(1500, 100);
    // The frame spans x = 1100 to 1523 and so crosses the join at 1280. Neither screen holds all
    // of it, yet it must not be moved.
    QTest::newRow("across both screens: kept") << two << QPoint(1100, 100) << QPoint(1100, 100);
    QTest::newRow("below the second screen: onto it")
        << two << QPoint(2000, 1200) << QPoint(2000, 1080 - 475);
    // y = 1040 is below the first screen but level with the second. The first is nearer, so the
    // top becomes 1024 - 475 = 549.
    QTest::newRow("below the shorter screen: onto the nearer")
        << two << QPoint(100, 1040) << QPoint(100, FarCorner.y());
    QTest::newRow("no screens: kept") << QList<QRect>{} << QPoint(5000, 5000) << QPoint(5000, 5000);
  }

  void reachablePosition() {
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    QCOMPARE(ReachablePosition(stored, Frame, Header, areas), placed);
  }
};

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
