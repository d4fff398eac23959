#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "HelpWindow.h"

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
    QCOMPARE(lines.mid(38), QStringList({"", "", ""}));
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
};

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
