// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "DarkPalette.h"
#include "FixedClock.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "WorksheetWindow.h"

namespace {

bool Write(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) {
    std::fprintf(stderr, "could not take %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

bool Save(QWidget& window, const QString& path) {
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "could not take %s\n", qPrintable(path));
    return false;
  }
  return Write(window.grab(), path);
}

// The window with the popups it opened drawn where they opened, on the window's background where
// they reach past it.
QPixmap WithPopups(QWidget& window, const QList<QWidget*>& popups) {
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  QRect area(origin, window.size());
  for (const QWidget* popup : popups) area = area.united(popup->geometry());
  QPixmap picture(area.size());
  picture.fill(window.palette().color(QPalette::Window));
  QPainter painter(&picture);
  painter.drawPixmap(origin - area.topLeft(), window.grab());
  for (QWidget* popup : popups) painter.drawPixmap(popup->pos() - area.topLeft(), popup->grab());
  return picture;
}

// The calculator with the menus that the keys open (Alt and a letter, then letters within the menu).
bool SaveWithMenus(MainWindow& window, const QString& path, const QList<Qt::Key>& keys) {
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QApplication::setActiveWindow(&window);
  if (!QTest::qWaitFor([&window] { return window.isActiveWindow(); })) return false;
  QList<QWidget*> menus;
  for (const Qt::Key key : keys) {
    QWidget* focus = menus.isEmpty() ? QApplication::focusWidget() : menus.back();
    QTest::keyClick(focus, key, menus.isEmpty() ? Qt::AltModifier : Qt::NoModifier);
    QWidget* menu = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (menu = QApplication::activePopupWidget()) != nullptr && !menus.contains(menu); }) ||
        !QTest::qWaitForWindowExposed(menu)) {
      std::fprintf(stderr, "could not open a menu for %s\n", qPrintable(path));
      return false;
    }
    menus << menu;
  }
  return Write(WithPopups(window, menus), path);
}

// The calculator with the tooltip that pointing at one of its boxes shows.
bool SaveWithToolTip(MainWindow& window, const char* boxName, const QString& path) {
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  auto* box = window.findChild<QWidget*>(boxName);
  const QPoint pointer(box->width() / 2, box->height() / 2);
  QHelpEvent hover(QEvent::ToolTip, pointer, box->mapToGlobal(pointer));
  QApplication::sendEvent(box, &hover);
  QWidget* tip = nullptr;
  const auto shown = [&tip] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
    }
    return tip != nullptr;
  };
  if (!QTest::qWaitFor(shown) || !QTest::qWaitForWindowExposed(tip)) {
    std::fprintf(stderr, "no tooltip showed for %s\n", qPrintable(path));
    return false;
  }
  return Write(WithPopups(window, {tip}), path);
}

// The calculator's settings file for the pictures: the worked example, maturing 1 August 2030 and valued
// on the fixed clock's 1 January 2025; under the market's method with its eighth line.
bool StoreExample(const QString& path, bool market) {
  QFile settings(path);
  return settings.open(QIODevice::WriteOnly) &&
         settings.write(QByteArray("0\r\n0\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n") +
                        (market ? "market 1\r\n" : "")) > 0;
}

// The worksheet, opened from the calculator on the worked example under the market's method, with a
// clean price typed: its yield, the cash flows and the chart follow.
WorksheetWindow* OpenWorksheet(MainWindow& calculator) {
  calculator.show();
  calculator.OpenWorksheet();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* worksheet = qobject_cast<WorksheetWindow*>(window)) {
      worksheet->findChild<QLineEdit*>("cleanPriceEdit")->setText("101.25");
      return worksheet;
    }
  }
  return nullptr;
}

// The worksheet on a light and a dark desktop: grabbed into FOLDER/worksheet[-dark]SUFFIX.png, or, with
// no folder, shown until a line on standard input asks for the next, so that the desktop can be shot.
int ShootWorksheet(const QString& folder, const QString& suffix) {
  QTemporaryDir work;
  if (!StoreExample(work.filePath("parvion.fig"), true)) return 1;
  const parvion::FixedClock clock;
  bool saved = true;
  for (const char* name : {"worksheet", "worksheet-dark"}) {
    // As a dark desktop has it from the start.
    if (QString(name).endsWith("dark")) QApplication::setPalette(DarkPalette());
    MainWindow calculator(work.filePath("parvion.fig").toStdString(), clock);
    WorksheetWindow* worksheet = OpenWorksheet(calculator);
    if (worksheet == nullptr || !QTest::qWaitForWindowExposed(worksheet)) return 1;
    if (!folder.isEmpty()) {
      saved &= Save(*worksheet, QDir(folder).filePath(name + suffix + ".png"));
      continue;
    }
    QTest::qWait(500);  // drawn and handed to the compositor
    std::printf("shown %s\n", name);
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 1;
  }
  return saved ? 0 : 1;
}

}  // namespace

// Takes the README's pictures of the windows: the calculator on a light and on a dark desktop, with
// its File menu opened by Alt+F and its Method menu by Alt+M, a red box's tooltip, the help window and
// the bond worksheet. The day and the inputs are fixed, so a picture changes only when a window does.
// With --worksheet, the worksheet alone, for the pictures at other scales and on other desktops.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc >= 2 && QString(argv[1]) == "--worksheet")
    return ShootWorksheet(argc >= 3 ? argv[2] : QString(), argc >= 4 ? argv[3] : QString());
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder for the pictures> | --worksheet [<folder> <suffix>]\n", argv[0]);
    return 2;
  }
  const QDir pictures(argv[1]);
  QTemporaryDir work;
  const QString settingsPath = work.filePath("parvion.fig");
  const QString marketPath = work.filePath("market.fig");
  if (!StoreExample(settingsPath, false) || !StoreExample(marketPath, true)) return 1;
  const parvion::FixedClock clock;

  bool saved = true;
  {
    MainWindow calculator(settingsPath.toStdString(), clock);
    calculator.show();
    saved &= Save(calculator, pictures.filePath("screenshot.png"));
  }
  {
    MainWindow calculator(settingsPath.toStdString(), clock);
    calculator.show();
    saved &= SaveWithMenus(calculator, pictures.filePath("file-menu.png"), {Qt::Key_F});
  }
  {
    // Under the market's method, with the Method menu and its Day Count open.
    MainWindow calculator(marketPath.toStdString(), clock);
    calculator.show();
    saved &= SaveWithMenus(calculator, pictures.filePath("method-menu.png"), {Qt::Key_M, Qt::Key_D});
  }
  {
    // Under the market's method, which cannot count 5 coupons a year: the box red, the results blank,
    // and the reason shown as the box is pointed at.
    MainWindow calculator(marketPath.toStdString(), clock);
    calculator.show();
    auto* frequency = calculator.findChild<QLineEdit*>("paymentFrequencyEdit");
    frequency->setText("5");
    saved &= SaveWithToolTip(calculator, "paymentFrequencyEdit", pictures.filePath("red-box.png"));
  }
  {
    HelpWindow help;
    help.ShowHelp();
    saved &= Save(help, pictures.filePath("help.png"));
  }
  // The worksheet on a light desktop, then on a dark one, which the rest keeps.
  saved &= ShootWorksheet(pictures.path(), "") == 0;
  QApplication::setPalette(DarkPalette());
  {
    MainWindow calculator(settingsPath.toStdString(), clock);
    calculator.show();
    saved &= Save(calculator, pictures.filePath("screenshot-dark.png"));
  }
  return saved ? 0 : 1;
}
