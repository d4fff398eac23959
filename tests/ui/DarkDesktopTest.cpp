// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "DarkPalette.h"
#include "FixedClock.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "WorksheetWindow.h"

namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& color) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double Contrast(const QColor& first, const QColor& second) {
  const double lighter = std::max(Luminance(first), Luminance(second));
  const double darker = std::min(Luminance(first), Luminance(second));
  return (lighter + 0.05) / (darker + 0.05);
}

struct Colours {
  QColor text;
  QColor ground;
};

// A text box draws on its own base; a label on the nearest filled ground behind it.
Colours Drawn(const QWidget* widget, QPalette::ColorGroup group) {
  if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget))
    return {memo->palette().color(group, QPalette::Text),
            memo->viewport()->palette().color(group, QPalette::Base)};
  if (qobject_cast<const QLineEdit*>(widget))
    return {widget->palette().color(group, QPalette::Text), widget->palette().color(group, QPalette::Base)};
  const QWidget* behind = widget->parentWidget();
  while (!behind->autoFillBackground() && !behind->isWindow()) behind = behind->parentWidget();
  return {widget->palette().color(group, widget->foregroundRole()),
          behind->palette().color(group, behind->backgroundRole())};
}

// Every box, label and memo of window whose text is below 4.5:1 against its ground, but those designed so.
QStringList Illegible(const QWidget& window, const QStringList& designedSo) {
  QStringList found;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!qobject_cast<const QLabel*>(widget) && !qobject_cast<const QLineEdit*>(widget) &&
        !qobject_cast<const QPlainTextEdit*>(widget))
      continue;
    if (designedSo.contains(widget->objectName())) continue;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const Colours drawn = Drawn(widget, group);
      const double ratio = Contrast(drawn.text, drawn.ground);
      if (ratio < 4.5) {
        found << QString("%1 (%2): %3 on %4, %5:1")
                     .arg(widget->objectName(), group == QPalette::Active ? "active" : "inactive")
                     .arg(drawn.text.name(), drawn.ground.name())
                     .arg(ratio, 0, 'f', 2);
      }
    }
  }
  return found;
}

}  // namespace

// The windows on a dark desktop: every text legible, and the theme's colours wherever the design
// sets none.
class DarkDesktopTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  parvion::FixedClock clock_;

 private slots:
  void initTestCase() { QApplication::setPalette(DarkPalette()); }

  void mainWindowTextIsLegible() {
    MainWindow window(folder_.filePath("parvion.fig").toStdString(), clock_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The results panel's captions are navy on grey by design, and stay so.
    const QStringList captions = {"cleanPriceLabel", "accruedInterestLabel", "dirtyPriceLabel"};
    for (const QString& name : captions) {
      const Colours drawn = Drawn(window.findChild<QLabel*>(name), QPalette::Active);
      QCOMPARE(drawn.text, QColor(0x00, 0x00, 0x80));
      QCOMPARE(drawn.ground, QColor(0x80, 0x80, 0x80));
    }
    QStringList illegible = Illegible(window, captions);
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join('\n')));

    // An unusable date turns its box red; its text stays legible there.
    auto* maturity = window.findChild<QLineEdit*>("maturityDateEdit");
    maturity->setFocus();
    maturity->selectAll();
    QTest::keyClicks(maturity, "x");
    QCOMPARE(maturity->palette().color(QPalette::Base), QColor(Qt::red));
    illegible = Illegible(window, captions);
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join('\n')));

    // Where the design fixes no colour, the window follows the desktop.
    const Colours title = Drawn(window.findChild<QLabel*>("titleLabel"), QPalette::Active);
    QCOMPARE(title.text, DarkPalette().color(QPalette::WindowText));
    QCOMPARE(title.ground, DarkPalette().color(QPalette::Window));
  }

  // The worksheet's boxes, its quotes worked out in italics on the window's ground, a red box with its
  // reason beneath, and the line that says the figures are kept.
  void worksheetTextIsLegible() {
    QFile settings(folder_.filePath("parvion.fig"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("0\r\n0\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\nmarket 1\r\n");
    settings.close();
    MainWindow calculator(settings.fileName().toStdString(), clock_);
    calculator.show();
    calculator.OpenWorksheet();
    WorksheetWindow* worksheet = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<WorksheetWindow*>(window)) worksheet = found;
    }
    if (worksheet == nullptr) QFAIL("the worksheet did not open");
    QVERIFY(QTest::qWaitForWindowExposed(worksheet));
    QStringList illegible = Illegible(*worksheet, {});
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join('\n')));

    auto* frequency = worksheet->findChild<QLineEdit*>("frequencyEdit");
    frequency->setFocus();
    frequency->selectAll();
    QTest::keyClicks(frequency, "5");
    QCOMPARE(frequency->palette().color(QPalette::Base), QColor(Qt::red));
    QVERIFY(worksheet->findChild<QLabel*>("frequencyReason")->isVisible());
    QVERIFY(worksheet->findChild<QLabel*>("keptLine")->isVisible());
    illegible = Illegible(*worksheet, {});
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join('\n')));
    worksheet->close();
  }

  void helpWindowTextIsLegible() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QStringList illegible = Illegible(help, {});
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join('\n')));
  }
};

QTEST_MAIN(DarkDesktopTest)
#include "DarkDesktopTest.moc"
