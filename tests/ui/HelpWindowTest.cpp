// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "FixedClock.h"
#include "HelpWindow.h"
#include "MainWindow.h"

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void holdsTheInstructions() {
    HelpWindow help;
    help.ShowHelp();
    const QStringList lines = help.findChild<QPlainTextEdit*>("instructions")->toPlainText().split('\n');
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines[1], QString("                       INSTRUCTIONS FOR PARVION"));
    QCOMPARE(lines[16], QString("  NOTE: Use \"0\" frequency to get price"));
    QCOMPARE(lines[19], QString("  NOTE: Red date means unusable."));
    QCOMPARE(lines[28], QString("  NOTE: Results are automatically revised as entries are changed."));
    QCOMPARE(lines[34], QString("    https://www.wemlo.example/"));
    QCOMPARE(lines[37], QString("    support@wemlo.example"));
    // The two methods of the Method menu, what the market's cannot price, and the worksheet, where the
    // designed text ended in blank lines.
    QCOMPARE(lines.mid(38),
             QStringList({"METHOD MENU: Calculator's Estimate (the default, as above),",
                          "  Market Convention (as markets price; a red box: no price), and",
                          "  Bond Worksheet (every figure of one bond, cash flows, a chart)."}));
    QCOMPARE(help.windowTitle(), QString("Wemlo  Help"));
  }

  void textCanBeCopiedButNotEdited() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto* memo = help.findChild<QPlainTextEdit*>("instructions");
    const QString before = memo->toPlainText();
    memo->setFocus();
    QTest::keyClicks(memo, "typed");
    QCOMPARE(memo->toPlainText(), before);
    memo->selectAll();
    memo->copy();
    QCOMPARE(QApplication::clipboard()->text(), before);
    QVERIFY(memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0xC0, 0xDC, 0xC0));
    QCOMPARE(memo->geometry(), QRect(14, 15, 417, 634));
  }

  void showsOnceCentredThenWhereLeft() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QRect desktop = help.screen()->geometry();
    QCOMPARE(help.pos(),
             QPoint(std::max(0, (desktop.width() - 460) / 2), std::max(0, (desktop.height() - 700) / 2)));
    QCOMPARE(help.size(), QSize(460, 700));
    QVERIFY(!help.isModal());
    help.move(30, 40);
    help.close();
    QVERIFY(!help.isVisible());
    help.ShowHelp();
    help.ShowHelp();
    QVERIFY(help.isVisible());
    QCOMPARE(help.pos(), QPoint(30, 40));
    int helpWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      helpWindows += qobject_cast<HelpWindow*>(widget) ? 1 : 0;
    QCOMPARE(helpWindows, 1);
  }

  // In the face the system resolved: each line on one row, and all 41 rows in view.
  void everyLineFitsTheMemo() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto* memo = help.findChild<QPlainTextEdit*>("instructions");
    const QString face = QFontInfo(memo->font()).family();

    const QFontMetricsF metrics(memo->font());
    const qreal margin = memo->document()->documentMargin();
    const qreal width = memo->viewport()->width() - 2 * margin;
    const qreal height = memo->viewport()->height() - 2 * margin;
    const QStringList lines = HelpWindow::Text().split('\n');
    for (const QString& line : lines) {
      QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(QString("%1: %2 px of %3 for '%4'")
                                                                        .arg(face)
                                                                        .arg(metrics.horizontalAdvance(line))
                                                                        .arg(width)
                                                                        .arg(line)));
    }
    QVERIFY2(
        lines.size() * metrics.lineSpacing() <= height,
        qPrintable(
            QString("%1: 41 lines need %2 px of %3").arg(face).arg(41 * metrics.lineSpacing()).arg(height)));

    // As laid out: no line wraps, and the last one is in view.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
      QVERIFY2(block.lineCount() == 1, qPrintable(block.text()));
    const QRect last = memo->cursorRect(QTextCursor(memo->document()->lastBlock()));
    QVERIFY2(last.bottom() < memo->viewport()->height(), qPrintable(QString::number(last.bottom())));
  }

  // The memo has focus and its cursor stands at the empty first line, where a caret would show; at
  // each scale the desktop may set (QT_SCALE_FACTOR; ctest runs this at 1.25 and 1.5 as well).
  void showsNoCaretButCopiesFromTheKeyboard() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Activated by hand: no window manager runs under the virtual display to do it.
    QApplication::setActiveWindow(&help);
    QTRY_VERIFY(help.isActiveWindow());
    auto* memo = help.findChild<QPlainTextEdit*>("instructions");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    memo->moveCursor(QTextCursor::Start);

    // In device pixels, where a fractional scale draws the caret.
    const QImage shown = memo->viewport()->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const QRectF logical = memo->cursorRect().adjusted(-2, 0, 2, 0);
    const QRect caret =
        QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect() & shown.rect();
    QVERIFY(!caret.isEmpty());
    for (int y = caret.top(); y <= caret.bottom(); ++y) {
      for (int x = caret.left(); x <= caret.right(); ++x)
        QVERIFY2(shown.pixelColor(x, y) == QColor(0xC0, 0xDC, 0xC0),
                 qPrintable(QString("%1,%2").arg(x).arg(y)));
    }

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), HelpWindow::Text());
  }

  // On each screen and scale ctest runs this at (a 1920×1080 screen at 1 and 2, a 1366×768 at 1.5): the
  // window lies wholly on the screen's available area, as designed where that has room, and every
  // line, the e-mail address last, can be scrolled into view.
  void fitsTheScreen() {
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QRect available = help.screen()->availableGeometry();
    const QString placed = QString("window %1,%2 %3x%4 on %5x%6")
                               .arg(help.frameGeometry().x())
                               .arg(help.frameGeometry().y())
                               .arg(help.frameGeometry().width())
                               .arg(help.frameGeometry().height())
                               .arg(available.width())
                               .arg(available.height());
    QVERIFY2(available.contains(help.frameGeometry()), qPrintable(placed));
    auto* memo = help.findChild<QPlainTextEdit*>("instructions");
    QVERIFY(help.rect().contains(memo->geometry()));
    if (available.height() >= help.frameGeometry().height() - help.height() + 700) {
      QCOMPARE(help.size(), QSize(460, 700));
      QCOMPARE(memo->geometry(), QRect(14, 15, 417, 634));
    } else {
      QVERIFY2(help.height() < 700, qPrintable(placed));
    }

    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    const QTextBlock email = memo->document()->findBlockByNumber(37);
    QCOMPARE(email.text().trimmed(), QString("support@wemlo.example"));
    QTextCursor end(email);
    end.movePosition(QTextCursor::EndOfBlock);
    const QRect shown = memo->cursorRect(QTextCursor(email)).united(memo->cursorRect(end));
    QVERIFY2(memo->viewport()->rect().contains(shown), qPrintable(QString("%1; e-mail line at %2..%3 of %4")
                                                                      .arg(placed)
                                                                      .arg(shown.top())
                                                                      .arg(shown.bottom())
                                                                      .arg(memo->viewport()->height())));
  }

  // As every help viewer closes; the calculator stays as it was.
  void closesFromTheKeyboard_data() {
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
  }

  void closesFromTheKeyboard() {
    QFETCH(QKeyCombination, keys);
    QTemporaryDir folder;
    const parvion::FixedClock clock;
    MainWindow calculator(folder.filePath("parvion.fig").toStdString(), clock);
    calculator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calculator));
    HelpWindow help;
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // Activated by hand: no window manager runs under the virtual display to do it.
    QApplication::setActiveWindow(&help);
    QTRY_VERIFY(help.isActiveWindow());
    QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    QTRY_VERIFY(!help.isVisible());
    QVERIFY(calculator.isVisible());
    // Shown again, where it was.
    const QPoint position = help.pos();
    help.ShowHelp();
    QVERIFY(help.isVisible());
    QCOMPARE(help.pos(), position);
  }

  // Left open, the help window never keeps the program running once the calculator has closed.
  void closingTheCalculatorEndsTheRunWithTheHelpOpen() {
    QTemporaryDir folder;
    const parvion::FixedClock clock;
    MainWindow calculator(folder.filePath("parvion.fig").toStdString(), clock);
    HelpWindow help;
    calculator.show();
    help.ShowHelp();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // The program's own event loop, which ends when its last window closes; the test runner's
    // does not, so the close happens inside one here.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    bool keptRunning = false;
    QTimer::singleShot(0, &calculator, &QWidget::close);
    QTimer::singleShot(10000, qApp, [&keptRunning] {
      keptRunning = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(!keptRunning);
  }
};

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
