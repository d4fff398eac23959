// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BoxChangeRows.h"
#include "FixedClock.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "NumberText.h"
#include "PriceCommand.h"
#include "SettingsFile.h"
#include "StoredPositionRows.h"
#include "Valuation.h"

namespace {

// The settings file most tests store before they open the window. WorkedExampleResults holds the
// three figures the result boxes show for it, in the order Results() returns them.
const QByteArray WorkedExampleFile = QByteArray::fromStdString(parvion::WorkedExampleFile);

// Keeps the order of the texts. Both sides of a comparison are then QStrings, which QCOMPARE can
// print when they differ.
QStringList ToStringList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}
const QStringList WorkedExampleResults = ToStringList(parvion::WorkedExampleResults);

// The object name of a box's edit: ParValue's is parValueEdit.
QString EditName(parvion::Box box) {
  // Lowers the first letter and leaves the rest, so CleanPrice gives cleanPriceEdit. The result
  // must match the object name set in the window: findChild returns null for an unknown name, and
  // the tests use the pointer unchecked.
  const std::string_view name = parvion::ToString(box);
  return QString::fromLatin1(name.substr(0, 1)).toLower() + QString::fromLatin1(name.substr(1)) + "Edit";
}

// Takes the browser's place in homePageOpensInTheBrowser. QDesktopServices finds the handler by
// the slot's name, given there as the string "open", so renaming the slot or making it an ordinary
// method breaks the test without a compile error.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

// Drives a real MainWindow through key, clipboard, tooltip and accessibility events, and reads
// back what its widgets show. A test stores a settings file if it needs one, then opens the
// window, since the file is read as the window is created. Where messages are expected, a
// ModalAnswerer is set up before the step that raises them. init() and cleanup() run around each
// data row, so no row sees another's file or window.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Members are destroyed in reverse order, so the window goes before the clock it was given and
  // before the folder that holds its settings.
  QTemporaryDir folder_;
  parvion::FixedClock clock_;
  std::unique_ptr<MainWindow> window_;

  QString SettingsPath() const { return folder_.filePath("parvion.fig"); }
  // Replaces the whole file. The QFile closes at the end of the function, so the contents are on
  // disk when Open() follows. A failing QVERIFY leaves this helper alone: the failure is recorded,
  // but the calling test goes on.
  void Store(const QByteArray& contents) const {
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
  }
  // A second Open() in one test stands for the program's next start. The new window is built
  // before the old one is destroyed, so a test that depends on the old window's save has to close
  // it first.
  void Open() {
    window_ = std::make_unique<MainWindow>(SettingsPath().toStdString(), clock_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  QLineEdit* Box(const char* name) const { return window_->findChild<QLineEdit*>(name); }
  // The order is clean, accrued, dirty, the same as the lines parvion-price prints, so the two
  // lists can be compared directly.
  QStringList Results() const {
    return {Box("cleanPriceEdit")->text(), Box("accruedInterestEdit")->text(), Box("dirtyPriceEdit")->text()};
  }
  // The user selects the box's text and types over it, key by key.
  void TypeOver(const char* name, const QString& keys) const {
    // The first key replaces the selection and the others append, so the window handles each text
    // on the way: "2000" passes through "2", "20" and "200". PasteOver avoids those steps where
    // they would matter.
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
  // parvion-price on the window's day (the fixed clock's 1 January 2025): its lines' figures.
  QStringList PricedByTheTool(std::vector<std::string> args) const {
    // The first argument stands for the program's name, as in main. The day goes in at the end,
    // and must stay the fixed clock's day or the figures would be for another date than the
    // window's.
    args.insert(args.begin(), "parvion-price");
    args.insert(args.end(), {"--as-of", "1/1/2025"});
    // The pointers lead into the strings of args, so args must not grow or change after this
    // point.
    std::vector<const char*> argv(args.size());
    std::transform(args.begin(), args.end(), argv.begin(),
                   [](const std::string& arg) { return arg.c_str(); });
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // A refused bond comes back as one entry, the tool's own message. Compared with three figures
    // it fails, and the failure shows the reason.
    if (parvion::RunPriceCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, clock_) != 0) {
      return {QString::fromStdString(err.str())};
    }
    // Drops the word in front of each figure: "clean 1027.36" becomes "1027.36". SkipEmptyParts
    // removes the empty piece after the last line end.
    return QString::fromStdString(out.str())
        .split('\n', Qt::SkipEmptyParts)
        .replaceInStrings(QRegularExpression("^[a-z]+ "), "");
  }
  // Sends the tooltip event straight to the box, so no mouse has to rest there and no delay has to
  // pass. QToolTip holds one text for the whole application, so it is read before the next box is
  // asked.
  QStringList HoverTexts() const {
    QStringList texts;
    for (const char* name : {"cleanPriceEdit", "accruedInterestEdit", "dirtyPriceEdit"}) {
      QLineEdit* box = Box(name);
      QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(box, &event);
      texts << QToolTip::text();
    }
    return texts;
  }
  QAction* Action(const QString& name) const { return window_->findChild<QAction*>(name); }
  // A hidden caption reads as an empty text, which is what the tests expect under the estimate.
  // isVisibleTo() looks at the caption's state within the window, so the answer does not depend on
  // the window itself being on screen.
  QString MethodCaption() const {
    auto* caption = window_->findChild<QLabel*>("methodCaption");
    return caption->isVisibleTo(window_.get()) ? caption->text() : QString();
  }
  // The method comes first because Day Count is open only under the market's. The basis, 0 to 4,
  // is part of the action's name: 3 triggers dayBasis3Action.
  void ChooseMarket(int basis) const {
    Action("marketAction")->trigger();
    Action(QString("dayBasis%1Action").arg(basis))->trigger();
  }

  // A warning shows once the change that asked for it has returned, as the event loop next turns.
  static void LetWarningsShow() { QCoreApplication::processEvents(); }
  // The user pastes over the box's text in one go.
  void PasteOver(const char* name, const QString& text) const {
    // The box changes once, from the old text to the new, with no half-typed texts between. That
    // matters where messages are counted, or where an unfinished number or date would itself be
    // refused.
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }

 private slots:
  // Without this, a file saved by an earlier row would be loaded by a test that expects the
  // defaults.
  void init() { QFile::remove(SettingsPath()); }
  // Runs after a failed test too. The test's own locals, such as a ModalAnswerer, are gone by
  // then.
  void cleanup() { window_.reset(); }

  void startsWithDefaultsWithoutSettings() {
    Open();
    QCOMPARE(window_->pos(), QPoint(10, 10));
    const QStringList inputs = {Box("parValueEdit")->text(), Box("couponRateEdit")->text(),
                                Box("paymentFrequencyEdit")->text(), Box("maturityDateEdit")->text(),
                                Box("marketRateEdit")->text()};
    QCOMPARE(inputs, ToStringList(parvion::DefaultInputs));
    QCOMPARE(Results(), ToStringList(parvion::DefaultResults));
  }

  void typingRecalculates_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("results");
    for (const parvion::BoxChangeRow& row : parvion::BoxChangeRows) {
      // Rows not marked for typing run in pastedText alone. The typing test neither answers nor
      // counts messages and compares just the final state, so what happens at the texts on the way
      // has to be harmless for a row used here.
      if (!row.typedKeyByKey) continue;
      QTest::newRow(row.name) << EditName(row.box) << QString::fromStdString(row.text)
                              << QString::fromStdString(row.shown) << ToStringList(row.results);
    }
  }

  void typingRecalculates() {
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QStringList, results);
    Store(WorkedExampleFile);
    Open();
    // The figures before the change are checked first, so a file that did not load fails here and
    // is not mistaken for a wrong recalculation.
    QCOMPARE(Results(), WorkedExampleResults);
    TypeOver(box.toLatin1().constData(), keys);
    QCOMPARE(Box(box.toLatin1().constData())->text(), shown);
    QCOMPARE(Results(), results);
  }

  void badNumberWarnsAndCountsItsDigits() {
    Store(WorkedExampleFile);
    Open();
    // Set up before the typing so that it is in place when the message comes. It records each
    // message in shown, with title, text, icon, detail and format.
    ModalAnswerer answerer;
    TypeOver("couponRateEdit", "x");
    LetWarningsShow();
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.shown[0].title, QString("Warning"));
    QCOMPARE(answerer.shown[0].text, QString("Error in Coupon Rate"));
    QCOMPARE(answerer.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(Box("couponRateEdit")->text(), QString("x"));
    // "x" has no digits, so the coupon counts as 0: nothing accrues, and the clean and dirty
    // prices are both 775. The rejected text itself stays in the box for the user to correct.
    QCOMPARE(Results(), QStringList({"775", "0", "775"}));
  }

  void pastedText_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QStringList>("results");
    // Takes every row, including those the typing test leaves out, because a paste reaches the
    // final text in one step.
    for (const parvion::BoxChangeRow& row : parvion::BoxChangeRows) {
      QTest::newRow(row.name) << EditName(row.box) << QString::fromStdString(row.text) << row.warned
                              << QString::fromStdString(row.shown) << row.red << ToStringList(row.results);
    }
  }

  // Warned or corrected or red, and the results follow from what the boxes hold.
  void pastedText() {
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(bool, warned);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    QFETCH(QStringList, results);
    Store(WorkedExampleFile);
    Open();
    ModalAnswerer answerer;
    // The message is only asked for during the paste. LetWarningsShow() must run before the count,
    // or a warned row would find none.
    PasteOver(box.toLatin1().constData(), pasted);
    LetWarningsShow();
    QCOMPARE(answerer.shown.size(), warned ? 1 : 0);
    QCOMPARE(Box(box.toLatin1().constData())->text(), shown);
    QCOMPARE(Box(box.toLatin1().constData())->palette().color(QPalette::Base),
             QColor(red ? Qt::red : Qt::white));
    QCOMPARE(Results(), results);
  }

  void unusableDateTurnsRed() {
    Store(WorkedExampleFile);
    Open();
    // A date that does not exist, 30 February. The box keeps the text and turns red, while the
    // results stay those of the stored date.
    PasteOver("maturityDateEdit", "2/30/30");
    QCOMPARE(Box("maturityDateEdit")->palette().color(QPalette::Base), QColor(Qt::red));
    QCOMPARE(Results(), WorkedExampleResults);
    // The colour is checked after the last key. The texts on the way, from "1" to "1/1/3", need
    // not be usable dates.
    TypeOver("maturityDateEdit", "1/1/35");
    QCOMPARE(Box("maturityDateEdit")->palette().color(QPalette::Base), QColor(Qt::white));
  }

  void storedDateFailureUsesTheErrorDisplay() {
    // The lines are top, left, par, coupon, frequency, maturity and market rate, so "abc" stands
    // where the date belongs.
    Store("10\r\n10\r\n1000\r\n5.25\r\n2\r\nabc\r\n4.68\r\n");
    // Must come before Open(): both messages are raised while the window is created and shown.
    ModalAnswerer answerer;
    Open();
    QCOMPARE(answerer.shown.size(), 2);  // at creation and at showing
    QCOMPARE(answerer.shown[0].title, QCoreApplication::applicationName());
    QCOMPARE(answerer.shown[0].text, QString("'abc' is not a valid date."));
    QCOMPARE(answerer.shown[0].icon, QMessageBox::Critical);
    // The box does not take the stored text: it shows 1/2/35, a date that can be priced.
    QCOMPARE(Box("maturityDateEdit")->text(), QString("1/2/35"));
  }

  void tabOrderVisitsTheResultsAfterThePar() {
    Open();
    // Activated by hand: no window manager runs under the virtual display to do it.
    QApplication::setActiveWindow(window_.get());
    QTRY_VERIFY(window_->isActiveWindow());
    Box("parValueEdit")->setFocus();
    QStringList visited;
    // Seven tabs from the par box reach the other seven boxes, so the focus ends on
    // marketRateEdit, whose selection is checked below.
    for (int i = 0; i < 7; ++i) {
      // The focus widget is asked for again before each key, since the key before it moved the
      // focus.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
             QStringList({"cleanPriceEdit", "accruedInterestEdit", "dirtyPriceEdit", "couponRateEdit",
                          "paymentFrequencyEdit", "maturityDateEdit", "marketRateEdit"}));
    // Entering a box from the keyboard selects its text, so typing replaces it.
    QCOMPARE(Box("marketRateEdit")->selectedText(), Box("marketRateEdit")->text());
  }

  void resultBoxesTakeNoTyping() {
    Open();
    const QString before = Box("cleanPriceEdit")->text();
    Box("cleanPriceEdit")->setFocus();
    QTest::keyClicks(Box("cleanPriceEdit"), "99");
    QCOMPARE(Box("cleanPriceEdit")->text(), before);
    // Read-only must not mean out of reach: the keyboard still gets to the box, so its figure can
    // be read or copied. focusPolicy() is a set of bits, hence the mask.
    QVERIFY(Box("cleanPriceEdit")->focusPolicy() & Qt::TabFocus);
  }

  void exitSavesBesideTheExecutable() {
    const QString besideExecutable = QString::fromStdString(
        parvion::SettingsPathFor(QCoreApplication::applicationFilePath().toStdString()));
    // A file left by an earlier run would be loaded in place of the defaults, and its values would
    // be saved again below.
    QFile::remove(besideExecutable);
    // The constructor without arguments is the one that has to find the settings path by itself;
    // the other tests pass a path in their temporary folder.
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->findChild<QAction*>("exitAction")->trigger();
    QVERIFY(!window_->isVisible());
    QFile file(besideExecutable);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The defaults as written: numbers with 15 significant digits, a space where a minus would
    // stand and a four-digit exponent; the date with its full year. There is no eighth line,
    // because the method is the estimate.
    QCOMPARE(file.readAll(),
             QByteArray("10\r\n10\r\n 1.00000000000000E+0003\r\n 5.25000000000000E+0000\r\n2\r\n8/1/2015\r\n"
                        " 4.68000000000000E+0000\r\n"));
    // This file lies beside the test program and not in folder_, so init() does not remove it.
    file.remove();
  }

  void failedSaveIsReportedAndTheWindowCloses() {
    Open();
    // A folder at the file's path makes opening it for writing fail, whatever the user's
    // permissions are. It is made after Open(), so that loading does not run into it.
    QVERIFY(QDir().mkdir(SettingsPath()));
    ModalAnswerer answerer;
    window_->close();
    QVERIFY(!window_->isVisible());
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.shown[0].text, QString("File access denied."));
    QCOMPARE(answerer.shown[0].detail, "Opening " + SettingsPath() + " for writing: Is a directory");
    // init() removes a file, not a folder, so a folder left here would spoil the tests that
    // follow.
    QDir().rmdir(SettingsPath());
  }

  void helpCommandAsksForHelp() {
    Open();
    QSignalSpy spy(window_.get(), &MainWindow::helpRequested);
    window_->findChild<QAction*>("helpAction")->trigger();
    QCOMPARE(spy.count(), 1);
  }

  // The desktop's opener, where one is on the path, is run and its exit status read.
  void homePageOpensInTheBrowser_data() {
    QTest::addColumn<QByteArray>("opener");  // the opener's script; none on the path where empty
    QTest::addColumn<bool>("handler");       // whether the toolkit's own URL handler opens it
    QTest::addColumn<bool>("opened");
    QTest::newRow("no opener, a browser opens it") << QByteArray() << true << true;
    // The offscreen platform has no browser, as a desktop without one has none.
    QTest::newRow("no opener, no browser: a warning with the address") << QByteArray() << false << false;
    QTest::newRow("the opener opens it")
        << QByteArray("printf %s \"$1\" > \"${0%/*}/opened\"\n") << false << true;
    // As xdg-open fails on a desktop where it finds no browser, after it started.
    QTest::newRow("the opener fails: a warning with the address")
        << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n") << false
        << false;
  }

  void homePageOpensInTheBrowser() {
    QFETCH(QByteArray, opener);
    QFETCH(bool, handler);
    QFETCH(bool, opened);
    // This folder becomes the whole PATH. With no script in it there is no opener to find,
    // whatever the machine has installed.
    QTemporaryDir path;
    if (!opener.isEmpty()) {
      QFile script(path.filePath("xdg-open"));
      QVERIFY(script.open(QIODevice::WriteOnly));
      // The interpreter is given by its full path, and the scripts use just what the shell has
      // built in, so they run although PATH holds nothing else.
      script.write("#!/bin/sh\n" + opener);
      // Closed before it is run: the contents have to be on disk, and Linux refuses to execute a
      // file that is still open for writing.
      script.close();
      QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // PATH belongs to the whole process. The destructor puts it back when a failing check returns
    // early as well, so the later tests keep theirs.
    struct PathRestored {
      QByteArray path = qgetenv("PATH");
      ~PathRestored() { qputenv("PATH", path); }
    } restored;
    qputenv("PATH", QFile::encodeName(path.path()));
    Open();
    UrlCatcher catcher;
    if (handler) QDesktopServices::setUrlHandler("https", &catcher, "open");
    ModalAnswerer answerer;
    window_->findChild<QAction*>("homePageAction")->trigger();
    // The handler points at a local object, so it is withdrawn before anything can return from the
    // function. The address therefore has to reach the catcher during the trigger itself.
    QDesktopServices::unsetUrlHandler("https");
    // Done once the opener has ended and been reported.
    QTRY_VERIFY_WITH_TIMEOUT(window_->findChildren<QProcess*>().isEmpty(), 60000);
    if (handler) QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://www.wemlo.example/")});
    QCOMPARE(catcher.opened.isEmpty(), !handler);
    // Here the script was the opener, so the address it was given is read from the file it wrote.
    if (opened && !handler) {
      QFile given(path.filePath("opened"));
      QVERIFY(given.open(QIODevice::ReadOnly));
      QCOMPARE(given.readAll(), QByteArray("https://www.wemlo.example/"));
    }
    QCOMPARE(answerer.shown.size(), opened ? 0 : 1);
    if (!opened) {
      QCOMPARE(answerer.shown[0].icon, QMessageBox::Warning);
      QVERIFY2(answerer.shown[0].text.contains("https://www.wemlo.example/"),
               qPrintable(answerer.shown[0].text));
    }
  }

  void menuBarHoldsTheThreeCommands() {
    Open();
    // Shown as designed, each with its own Alt+letter.
    QStringList captions;
    QList<QKeySequence> mnemonics;
    QList<QAction*> actions = window_->menuBar()->actions();
    // Exit is not an item of the bar itself, so it is added by hand to the four that are.
    actions << window_->findChild<QAction*>("exitAction");
    for (QAction* action : actions) {
      captions << QString(action->text()).remove('&');
      // mnemonic() turns the letter after & into its shortcut, "&File" into Alt+F. The letters
      // have to differ, since a shortcut two items share is ambiguous and triggers neither.
      mnemonics << QKeySequence::mnemonic(action->text());
    }
    QCOMPARE(captions, QStringList({"File", "Method", "Help", "Wemlo Home Page", "Exit"}));
    QCOMPARE(mnemonics,
             QList<QKeySequence>({QKeySequence("Alt+F"), QKeySequence("Alt+M"), QKeySequence("Alt+H"),
                                  QKeySequence("Alt+W"), QKeySequence("Alt+X")}));
    QCOMPARE(window_->windowTitle(), QString("Wemlo"));
  }

  // Alt alone puts the menu bar in keyboard mode; the item the arrow keys choose is drawn highlighted,
  // as an open menu's item is, so the user sees where the keys went.
  void keyboardModeShowsTheChosenItem() {
    Open();
    QApplication::setActiveWindow(window_.get());
    QTRY_VERIFY(window_->isActiveWindow());
    // Alt goes down and up with no key between, which is what tells keyboard mode from a shortcut
    // such as Alt+M.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
    QMenuBar* menuBar = window_->menuBar();
    QTRY_VERIFY(menuBar->hasFocus());
    QTest::keyClick(menuBar, Qt::Key_Right);  // File, then Method
    QTest::keyClick(menuBar, Qt::Key_Right);
    QCOMPARE(menuBar->activeAction(), window_->findChild<QAction*>("helpAction"));

    // activeAction() says which item is chosen, not that the user can see it, so the drawn pixels
    // are counted as well.
    const QImage drawn = menuBar->grab().toImage();
    const QRect item = menuBar->actionGeometry(menuBar->activeAction());
    const QColor highlight = menuBar->palette().color(QPalette::Highlight);
    int highlighted = 0;
    for (int y = item.top(); y <= item.bottom(); ++y) {
      for (int x = item.left(); x <= item.right(); ++x)
        highlighted += drawn.pixelColor(x, y) == highlight ? 1 : 0;
    }
    // Most of the item's area, the caption aside.
    QVERIFY2(highlighted > item.width() * item.height() / 2,
             qPrintable(QString("%1 of %2 pixels in %3")
                            .arg(highlighted)
                            .arg(item.width() * item.height())
                            .arg(QApplication::style()->name())));
  }

  void resultTooltipShowsCents() {
    Store(WorkedExampleFile);
    Open();
    QLineEdit* clean = Box("cleanPriceEdit");
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), clean->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(clean, &event);
    QCOMPARE(QToolTip::text(), QString("1027.36"));
    TypeOver("parValueEdit", "2000");
    // The same event is sent again: the tooltip must follow the new par, not repeat the text of
    // the first hover. Twice the par gives twice the price, 2 x 1027.36 = 2054.72.
    QApplication::sendEvent(clean, &event);
    QCOMPARE(QToolTip::text(), QString("2054.72"));
  }

  // The tooltips and parvion-price print the same unrounded results the same way, halves of a
  // cent to the even cent. At a market rate of 0 with no coupon both prices are the par itself.
  void resultTooltipsAgreeWithTheTool_data() {
    QTest::addColumn<QString>("par");
    QTest::addColumn<QString>("coupon");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("market");
    QTest::addColumn<QString>("clean");
    // An eighth is exact in binary, so 1000.125 is a true half cent: it goes down to 1000.12 as 2
    // is even, while 1000.375 in the next row goes up to 1000.38.
    QTest::newRow("half cent down to even") << "1000.125"
                                            << "0"
                                            << "2"
                                            << "0"
                                            << "1000.12";
    QTest::newRow("half cent up to even") << "1000.375"
                                          << "0"
                                          << "2"
                                          << "0"
                                          << "1000.38";
    QTest::newRow("zero-coupon half cent") << "0.625"
                                           << "0"
                                           << "0"
                                           << "0"
                                           << "0.62";
    // The nearest double is the half itself: only the extended value tells which way it goes.
    QTest::newRow("just below a half cent") << "1000.12499999999999"
                                            << "0"
                                            << "2"
                                            << "0"
                                            << "1000.12";
    // Doubles near 1000 lie about 1.1e-13 apart, so the 1e-14 above the half is lost in one. The
    // extended value keeps it, and the price rounds up to 1000.13.
    QTest::newRow("just above a half cent") << "1000.12500000000001"
                                            << "0"
                                            << "2"
                                            << "0"
                                            << "1000.13";
    QTest::newRow("worked example") << "1000"
                                    << "5.25"
                                    << "2"
                                    << "4.68"
                                    << "1027.36";
  }
  void resultTooltipsAgreeWithTheTool() {
    QFETCH(QString, par);
    QFETCH(QString, coupon);
    QFETCH(QString, frequency);
    QFETCH(QString, market);
    QFETCH(QString, clean);
    // The rows carry no maturity date: the window has 8/1/2030 from this file, and the tool is
    // given the same date below.
    Store(WorkedExampleFile);
    Open();
    TypeOver("parValueEdit", par);
    TypeOver("couponRateEdit", coupon);
    TypeOver("paymentFrequencyEdit", frequency);
    TypeOver("marketRateEdit", market);
    QStringList tooltips;
    for (const char* name : {"cleanPriceEdit", "accruedInterestEdit", "dirtyPriceEdit"}) {
      QLineEdit* box = Box(name);
      QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(box, &event);
      tooltips << QToolTip::text();
    }
    // The tool on the same bond, valued on the window's day (the fixed clock's 1 January 2025).
    const std::vector<std::string> args{"parvion-price",
                                        "--par",
                                        par.toStdString(),
                                        "--coupon",
                                        coupon.toStdString(),
                                        "--frequency",
                                        frequency.toStdString(),
                                        "--maturity",
                                        "8/1/2030",
                                        "--market",
                                        market.toStdString(),
                                        "--as-of",
                                        "1/1/2025"};
    std::vector<const char*> argv(args.size());
    std::transform(args.begin(), args.end(), argv.begin(),
                   [](const std::string& arg) { return arg.c_str(); });
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    QCOMPARE(parvion::RunPriceCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, clock_), 0);
    const QString printed = QString::fromStdString(out.str());
    QCOMPARE(tooltips.join(' '), printed.split('\n', Qt::SkipEmptyParts)
                                     .replaceInStrings(QRegularExpression("^[a-z]+ "), "")
                                     .join(' '));
    // Agreement alone would pass if both sides rounded wrongly in the same way, so the clean price
    // is also held against a fixed figure.
    QCOMPARE(tooltips.front(), clean);
  }

  // Under the market's method the boxes show parvion-price --method market's figures for the same
  // bond on the same day, rounded to dollars, and each hover text the figure to the cent beside the
  // estimate's and the difference of the two.
  void marketFiguresAreTheTools_data() {
    QTest::addColumn<QStringList>("inputs");  // par, coupon, frequency, maturity, market rate
    // The number is both the tool's --basis and the index into DayBases: 0 US 30/360, 1
    // actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
    QTest::addColumn<int>("basis");
    QTest::newRow("worked bond, actual/actual") << QStringList{"1000", "5.25", "2", "8/1/2030", "4.68"} << 1;
    QTest::newRow("US 30/360 to a month end") << QStringList{"1000", "6", "2", "8/31/2030", "5"} << 0;
    QTest::newRow("European 30/360 to a month end") << QStringList{"1000", "6", "2", "8/31/2030", "5"} << 4;
    QTest::newRow("actual/360 quarterly, leap day")
        << QStringList{"250000", "3.5", "4", "2/29/2028", "4"} << 2;
    QTest::newRow("actual/365 monthly") << QStringList{"1000", "7", "12", "1/31/2026", "6"} << 3;
    QTest::newRow("zero coupon") << QStringList{"1000", "0", "0", "8/1/2035", "4"} << 1;
    QTest::newRow("last coupon period") << QStringList{"1000", "5", "2", "3/15/2025", "4.68"} << 1;
  }
  void marketFiguresAreTheTools() {
    QFETCH(QStringList, inputs);
    QFETCH(int, basis);
    Store(WorkedExampleFile);
    Open();
    // Chosen before the typing, so the window recalculates under the market's method while the
    // inputs are still a mix of the old bond and the new. Just the final state is compared.
    ChooseMarket(basis);
    const char* const boxes[] = {"parValueEdit", "couponRateEdit", "paymentFrequencyEdit", "maturityDateEdit",
                                 "marketRateEdit"};
    for (int i = 0; i < 5; ++i) TypeOver(boxes[i], inputs[i]);
    const std::vector<std::string> bond{
        "--par",       inputs[0].toStdString(), "--coupon",   inputs[1].toStdString(),
        "--frequency", inputs[2].toStdString(), "--maturity", inputs[3].toStdString(),
        "--market",    inputs[4].toStdString()};
    // The lists build on one another: bond alone asks for the estimate, market adds the method and
    // basis, and dollars adds rounding to whole dollars.
    std::vector<std::string> market = bond;
    market.insert(market.end(), {"--method", "market", "--basis", std::to_string(basis)});
    std::vector<std::string> dollars = market;
    dollars.insert(dollars.end(), {"--digits", "0"});
    // Grouping commas on the window's side, if there are any, are dropped before the comparison.
    QCOMPARE(Results().replaceInStrings(",", ""), PricedByTheTool(dollars));
    const QStringList cents = PricedByTheTool(market);
    const QStringList estimate = PricedByTheTool(bond);
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
      // The difference is that of the two figures as printed, not of the unrounded ones. Rounding
      // to cents removes what binary subtraction leaves over. For the worked bond, 1027.69 -
      // 1027.36 gives 0.33, shown as "market 1027.69 · estimate 1027.36 · difference +0.33".
      const double difference = std::round((cents[i].toDouble() - estimate[i].toDouble()) * 100) / 100;
      // A negative difference brings its own minus sign, so just the plus is added. A zero is
      // replaced by 0.0 because a negative zero would print as "-0.00".
      expected << QString("market %1 · estimate %2 · difference %3%4")
                      .arg(cents[i], estimate[i], difference > 0 ? "+" : "")
                      .arg(difference == 0 ? 0.0 : difference, 0, 'f', 2);
    }
    QCOMPARE(HoverTexts().replaceInStrings(",", ""), expected);
    QCOMPARE(MethodCaption(), "Market, " + QString::fromLatin1(parvion::DayBases[basis].Caption));
  }

  // What the market's method cannot price turns the box at fault red, says why in its tooltip and to a
  // screen reader, and empties the results: no figures of other inputs stand under the method's
  // caption. A date the estimate refuses as well is not taken: the results stay those of the date in
  // force. Back to the estimate, the box is white again unless the estimate refuses it too.
  void marketRefusesWhatItCannotCount_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("redUnderTheEstimate");
    // 12 / 5 is 2.4 months between coupons, and 12 / 9 in the next row is no whole number either.
    // The estimate accepts both, so the box turns white again under it.
    QTest::newRow("5 a year") << "paymentFrequencyEdit"
                              << "5"
                              << "5 coupons a year do not fall a whole number of months apart" << false;
    QTest::newRow("9 a year") << "paymentFrequencyEdit"
                              << "9"
                              << "9 coupons a year do not fall" << false;
    // The stored coupon of 5.25 stays in its box, and that is what frequency 0 conflicts with.
    QTest::newRow("a coupon at frequency 0")
        << "paymentFrequencyEdit"
        << "0"
        << "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, "
           "6 or 12"
        << false;
    // The border case: a bond maturing on the valuation date is refused by the market's method but
    // taken by the estimate. One day earlier, in the next row, both refuse it.
    QTest::newRow("maturity today") << "maturityDateEdit"
                                    << "1/1/25"
                                    << "the maturity date 1/1/2025 is not after the valuation date 1/1/2025"
                                    << false;
    QTest::newRow("maturity before today") << "maturityDateEdit"
                                           << "12/31/24"
                                           << "Unusable date: it lies before today" << true;
  }
  void marketRefusesWhatItCannotCount() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(bool, redUnderTheEstimate);
    Store(WorkedExampleFile);
    Open();
    ChooseMarket(1);
    // Taken once the market's method is in force, so a date that is not accepted must leave
    // exactly these market figures standing.
    const QStringList before = Results();
    const QStringList hoverBefore = HoverTexts();
    QLineEdit* edit = Box(box.toLatin1().constData());
    PasteOver(box.toLatin1().constData(), typed);
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::red));
    QVERIFY2(edit->accessibleDescription().contains(reason), qPrintable(edit->accessibleDescription()));
    // The tooltip is read as rich text and turned back into plain text, so markup around the
    // reason does not count: the tooltip and the screen reader's description have to say the same.
    // With no fault, both are empty.
    QCOMPARE(QTextDocumentFragment::fromHtml(edit->toolTip()).toPlainText(), edit->accessibleDescription());
    // The two kinds of refusal part here. A date before today is not taken at all and the old
    // figures stay; a value the estimate accepts is in force, so the market's figures for the old
    // inputs would be wrong and the boxes are emptied.
    QCOMPARE(Results(), redUnderTheEstimate ? before : QStringList({"", "", ""}));
    if (!redUnderTheEstimate) {
      // The hover tells why there is no market figure, beside the estimate's.
      QVERIFY2(HoverTexts().front().contains(reason), qPrintable(HoverTexts().front()));
      QVERIFY(HoverTexts() != hoverBefore);
    }
    // Changing the method has to judge the box anew without any edit of its text.
    Action("estimateAction")->trigger();
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(redUnderTheEstimate ? Qt::red : Qt::white));
    QCOMPARE(edit->accessibleDescription().isEmpty(), !redUnderTheEstimate);
    QCOMPARE(QTextDocumentFragment::fromHtml(edit->toolTip()).toPlainText(), edit->accessibleDescription());
    QCOMPARE(MethodCaption(), QString());
  }

  // Alt+M opens the Method menu; a letter chooses each item, and Day Count is open only to the
  // market's method.
  void methodMenuFromTheKeyboard() {
    Store(WorkedExampleFile);
    Open();
    QApplication::setActiveWindow(window_.get());
    QTRY_VERIFY(window_->isActiveWindow());
    auto* methodMenu = window_->findChild<QMenu*>("methodMenu");
    auto* dayCountMenu = window_->findChild<QMenu*>("dayCountMenu");
    QVERIFY(Action("estimateAction")->isChecked());
    QVERIFY(!dayCountMenu->isEnabled());
    QCOMPARE(MethodCaption(), QString());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(methodMenu->isVisible());
    QCOMPARE(Box("parValueEdit")->text(), QString("1000"));  // Alt+M typed nothing
    // Within the open menu the letter alone chooses an item, triggers it and closes the menu.
    QTest::keyClick(methodMenu, Qt::Key_M);
    QTRY_VERIFY(!methodMenu->isVisible());
    QVERIFY(Action("marketAction")->isChecked());
    QVERIFY(dayCountMenu->isEnabled());
    // No basis has been chosen yet, so this is the one the market's method starts with.
    QCOMPARE(MethodCaption(), QString("Market, Actual/Actual"));
    QCOMPARE(Results(), QStringList({"1028", "22", "1050"}));  // parvion-price: 1027.69, 21.83, 1049.51

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(methodMenu->isVisible());
    QTest::keyClick(methodMenu, Qt::Key_D);
    QTRY_VERIFY(dayCountMenu->isVisible());
    // The digit is the item's letter and also the basis number. Choosing in the submenu closes the
    // whole chain, which is why the wait below is for the Method menu.
    QTest::keyClick(dayCountMenu, Qt::Key_0);
    QTRY_VERIFY(!methodMenu->isVisible());
    QVERIFY(Action("dayBasis0Action")->isChecked());
    QCOMPARE(MethodCaption(), QString("Market, US 30/360"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(methodMenu->isVisible());
    QTest::keyClick(methodMenu, Qt::Key_E);
    QTRY_VERIFY(!methodMenu->isVisible());
    QVERIFY(Action("estimateAction")->isChecked());
    // Going through the market's method and a change of basis leaves the estimate's figures as
    // they were.
    QCOMPARE(Results(), WorkedExampleResults);
  }

  // The method is the file's eighth line, and only the market's is written: the estimate's file
  // stays the seven lines earlier builds read. A line 8 that cannot be read is reported, and the
  // estimate is used.
  void methodIsKeptAsAnEighthLine_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("market");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("errors");
    const QByteArray seven = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";
    QTest::newRow("seven lines: the estimate") << seven << false << QString() << 0;
    QTest::newRow("market on actual/365") << seven + "market 3\r\n" << true << "Market, Actual/365" << 0;
    // The bases run from 0 to 4, so 9 names none.
    QTest::newRow("unreadable line 8") << seven + "market 9\r\n" << false << QString() << 2;
  }
  void methodIsKeptAsAnEighthLine() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, market);
    QFETCH(QString, caption);
    QFETCH(int, errors);
    Store(stored);
    ModalAnswerer answerer;
    Open();
    QCOMPARE(answerer.shown.size(), errors);  // at creation and at showing
    if (errors > 0)
      QCOMPARE(answerer.shown[0].detail,
               "Reading " + SettingsPath() + ": line 8, the method, cannot be read");
    QCOMPARE(Action("marketAction")->isChecked(), market);
    QCOMPARE(MethodCaption(), caption);
    if (market) {
      // The restored basis has to be used for the figures as well as shown in the caption, so they
      // are compared with the tool's on basis 3.
      QCOMPARE(Results(), PricedByTheTool({"--par", "1000", "--coupon", "5.25", "--frequency", "2",
                                           "--maturity", "8/1/2030", "--market", "4.68", "--method", "market",
                                           "--basis", "3", "--digits", "0"}));
    }
    window_->close();
    QFile saved(SettingsPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    // Splitting at the line ends leaves an empty piece after the last one: seven lines give 8
    // pieces, eight give 9. The unreadable line is therefore not written back.
    QCOMPARE(lines.size(), market ? 9 : 8);  // each line ended
    // The split is at \n, so the \r of the line's end stays on the piece. For the estimate, piece
    // 7 is the empty one after the last line.
    QCOMPARE(lines[7], QByteArray(market ? "market 3\r" : ""));
  }

  // Choosing the market's method and a basis is saved at the close and restored at the next start.
  void methodChosenIsRestored() {
    Store(WorkedExampleFile);
    Open();
    ChooseMarket(4);
    const QStringList figures = Results();
    // The close writes the file, and the Open() below reads it as the next start would.
    window_->close();
    Open();
    QVERIFY(Action("marketAction")->isChecked());
    QVERIFY(Action("dayBasis4Action")->isChecked());
    QCOMPARE(MethodCaption(), QString("Market, European 30/360"));
    QCOMPARE(Results(), figures);
  }

  void boxesAreNamedByTheirLabels() {
    Open();
    QCOMPARE(Box("parValueEdit")->accessibleName(), QString("Bond Par Value"));
    QCOMPARE(Box("couponRateEdit")->accessibleName(), QString("Coupon Rate (percent)"));
    QCOMPARE(Box("paymentFrequencyEdit")->accessibleName(), QString("Payment Frequency (per year)"));
    QCOMPARE(Box("maturityDateEdit")->accessibleName(), QString("Maturity Date format (m/d/yy)"));
    QCOMPARE(Box("dirtyPriceEdit")->accessibleName(), QString("Dirty Bond Price"));
    // A screen reader names a box by its label: each caption reads as its box's name.
    for (QLabel* caption : window_->findChildren<QLabel*>()) {
      // A label without a buddy, one that captions no box, has no name to agree with.
      if (caption->buddy() != nullptr)
        QCOMPARE(caption->accessibleName(), caption->buddy()->accessibleName());
    }
    QCOMPARE(window_->findChild<QFrame*>("resultsPanel")->accessibleName(), QString("Results"));
  }

  // A figure too wide for its box at the designed size shows whole in a smaller font, in every theme
  // and at every scale (ctest runs this at 1.5 and 2 as well): a cut one reads 10 to 1000 times too small.
  void resultsShowWhole_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("parValue");
    struct Theme {
      const char* name;
      const char* style;
      const char* styleSheet;
    };
    // A theme with wider padding in its boxes, as GTK's Adwaita has, leaves a figure less room.
    const Theme themes[] = {{"Fusion", "Fusion", ""},
                            {"Windows", "Windows", ""},
                            {"wide padding", "Fusion", "QLineEdit { padding: 0 10px; }"}};
    // The worked example's clean price at these pars has 4, 13 and 15 digits, then an exponent.
    for (const Theme& theme : themes) {
      for (const char* parValue : {"1000", "1e12", "99999999999999", "1e300"})
        QTest::addRow("%s, par %s", theme.name, parValue) << theme.style << theme.styleSheet << parValue;
    }
  }

  void resultsShowWhole() {
    QFETCH(QString, style);
    QFETCH(QString, styleSheet);
    QFETCH(QString, parValue);
    // The style and the style sheet belong to the application, not to the window. The destructor
    // puts them back after a failed check too, so later tests are not run in this row's theme.
    struct ThemeRestored {
      QString style = QApplication::style()->name();
      ~ThemeRestored() {
        qApp->setStyleSheet({});
        QApplication::setStyle(style);
      }
    } restored;
    // Set before Open(), so the window is built in the row's theme.
    QApplication::setStyle(style);
    qApp->setStyleSheet(styleSheet);
    Store(WorkedExampleFile);
    Open();
    PasteOver("parValueEdit", parValue);
    // Shows that the paste was taken unchanged; otherwise the figures below would be of another
    // length than the row intends.
    QCOMPARE(Box("parValueEdit")->text(), parValue);

    for (const parvion::Box result :
         {parvion::Box::CleanPrice, parvion::Box::AccruedInterest, parvion::Box::DirtyPrice}) {
      QLineEdit* box = Box(EditName(result).toLatin1().constData());
      const QString text = box->text();
      // The room a line edit gives its text, as it lays it out: the style's contents rectangle less
      // its fixed 2 px on each side and the cursor's pixel; the text takes its width and the font's
      // widest overhangs.
      QStyleOptionFrame frame;
      frame.initFrom(box);
      frame.rect = box->contentsRect();
      frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
      frame.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
      const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box).width() - 4 - 1;
      // Measures the figure at a trial size, in the box's own font and for its own device. A
      // negative bearing means that a glyph reaches outside its advance, so it adds to the width;
      // a positive one adds nothing.
      const auto width = [&](int pixelSize) {
        QFont font = box->font();
        font.setPixelSize(pixelSize);
        const QFontMetricsF metrics(font, box);
        return std::round(metrics.horizontalAdvance(text)) + std::max(0.0, -metrics.minLeftBearing()) +
               std::max(0.0, -metrics.minRightBearing());
      };
      // The window shrinks the font by whole pixels from the designed 16. The three checks below
      // together require the largest size that fits: this one fits, one more would not, and the
      // par of 1000 needs no shrinking.
      const int size = box->font().pixelSize();
      const QString shown =
          QString("'%1' at %2 px: %3 px of %4").arg(text).arg(size).arg(width(size)).arg(room);
      QVERIFY2(width(size) <= room, qPrintable(shown));
      // Shrunk no further than it must be.
      QVERIFY2(size == 16 || width(size + 1) > room, qPrintable(shown));
      QVERIFY2(size <= 16 && (size == 16 || parValue != "1000"), qPrintable(shown));

      // Both ends are drawn: another first or last digit changes the picture.
      const QImage picture = box->grab().toImage();
      // The two ends are what a box cuts off first, depending on where its text is scrolled to.
      for (const qsizetype end : {qsizetype{0}, text.size() - 1}) {
        QString other = text;
        QVERIFY(other[end].isDigit());
        other[end] = other[end] == '1' ? '2' : '1';
        // Set directly, so nothing is recalculated and the one changed digit is the difference
        // between the pictures.
        window_->SetBoxText(result, other.toStdString());
        QVERIFY2(box->grab().toImage() != picture,
                 qPrintable(QString("%1: digit %2 not shown").arg(shown).arg(end)));
        // Put back before the other end is tried, or the picture would differ because of the first
        // change.
        window_->SetBoxText(result, text.toStdString());
      }
    }
  }

  void controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    // The position is relative to the widget's own parent, as QWidget::geometry() gives it, and
    // not to the window.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("titleLabel") << "titleLabel" << QRect(120, 11, 184, 37) << "Parvion";
    QTest::newRow("parValueLabel") << "parValueLabel" << QRect(24, 72, 259, 19)
                                   << "Bond Par Value.................................$";
    QTest::newRow("couponRateLabel") << "couponRateLabel" << QRect(24, 114, 261, 19)
                                     << "Coupon Rate (percent)..................%";
    QTest::newRow("paymentFrequencyLabel")
        << "paymentFrequencyLabel" << QRect(24, 157, 261, 19) << "Payment Frequency (per year)........";
    QTest::newRow("maturityDateLabel")
        << "maturityDateLabel" << QRect(24, 204, 257, 19) << "Maturity Date...........format (m/d/yy)";
    QTest::newRow("marketRateLabel") << "marketRateLabel" << QRect(24, 247, 260, 19)
                                     << "Current Market Rate.......................%";
    QTest::newRow("parValueEdit") << "parValueEdit" << QRect(287, 67, 113, 27) << "";
    QTest::newRow("couponRateEdit") << "couponRateEdit" << QRect(287, 111, 113, 27) << "";
    QTest::newRow("paymentFrequencyEdit") << "paymentFrequencyEdit" << QRect(287, 155, 113, 27) << "";
    QTest::newRow("maturityDateEdit") << "maturityDateEdit" << QRect(287, 199, 113, 27) << "";
    QTest::newRow("marketRateEdit") << "marketRateEdit" << QRect(287, 243, 113, 27) << "";
    QTest::newRow("resultsPanel") << "resultsPanel" << QRect(13, 291, 397, 137) << "";
    QTest::newRow("cleanPriceLabel") << "cleanPriceLabel" << QRect(16, 22, 250, 19)
                                     << "Clean Bond Price...........................$";
    QTest::newRow("accruedInterestLabel") << "accruedInterestLabel" << QRect(16, 58, 250, 19)
                                          << "Accrued Interest.............................$";
    QTest::newRow("dirtyPriceLabel") << "dirtyPriceLabel" << QRect(16, 98, 250, 19)
                                     << "Dirty Bond Price.............................$";
    QTest::newRow("cleanPriceEdit") << "cleanPriceEdit" << QRect(269, 18, 113, 27) << "";
    QTest::newRow("accruedInterestEdit") << "accruedInterestEdit" << QRect(269, 55, 113, 27) << "";
    QTest::newRow("dirtyPriceEdit") << "dirtyPriceEdit" << QRect(269, 93, 113, 27) << "";
  }

  void controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Open();
    auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    // Just labels have their text checked. The empty text in the rows of boxes and of the panel is
    // a filler.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
      // Each caption fits its label in the Arial-metric face (which hints one caption a pixel wider).
      QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= geometry.width() + 1, qPrintable(name));
    }
    QCOMPARE(window_->centralWidget()->size(), QSize(424, 442));
  }

  void typingAtStartUpReplacesTheParValue() {
    Store(WorkedExampleFile);
    Open();
    // Activated by hand: no window manager runs under the virtual display to do it.
    QApplication::setActiveWindow(window_.get());
    QTRY_VERIFY(window_->isActiveWindow());
    // The focus is in the par box without any click or tab, and its text is selected, so the "5"
    // below replaces "1000" and does not add to it.
    QCOMPARE(QApplication::focusWidget(), Box("parValueEdit"));
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QCOMPARE(Box("parValueEdit")->text(), QString("5"));
    QCOMPARE(Results(), QStringList({"5", "0", "5"}));  // the worked example's at par 5
  }

  // Each change below ends on a text the session warns about once per handler call.
  void everyUserChangeRunsTheHandlerOnce_data() {
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QStringList>("results");
    // The worked example's results (1027.36, 22.06 and 1049.42 at par 1000) scale with the par value:
    // par 7 gives 7.19, 0.15 and 7.35.
    const QStringList forParSeven = {"7", "0", "7"};
    const QStringList forParZero = {"0", "0", "0"};
    const QStringList forParThousand = WorkedExampleResults;
    // Typed key by key: "7" is a number and gives no warning, "7x" gives one. The digits still
    // count, so the results are those of par 7.
    QTestEventList typed;
    typed.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    typed.addKeyClicks("7x");
    QTest::newRow("typed over") << typed << "7x" << 1 << forParSeven;
    QTestEventList pasted;
    pasted.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    pasted.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    QTest::newRow("pasted over") << pasted << "7x" << 1 << forParSeven;
    // A copy of the paste with Ctrl+Z after it. The single warning is the paste's, as going back
    // to "1000" warns about nothing.
    QTestEventList undone = pasted;
    undone.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    QTest::newRow("paste undone") << undone << "1000" << 1 << forParThousand;
    // Built on the undone list in the same way: the paste warns, the undo does not, and the redo
    // brings "7x" back and warns again, which makes 2.
    QTestEventList redone = undone;
    redone.addKeyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("undo redone") << redone << "7x" << 2 << forParSeven;
    // "1000" without its first digit is "000", a readable 0, so there is no warning and the prices
    // are 0.
    QTestEventList deleted;
    deleted.addKeyClick(Qt::Key_Home);
    deleted.addKeyClick(Qt::Key_Delete);
    QTest::newRow("first digit deleted") << deleted << "000" << 0 << forParZero;
  }

  void everyUserChangeRunsTheHandlerOnce() {
    QFETCH(QTestEventList, events);
    QFETCH(QString, shown);
    QFETCH(int, warnings);
    QFETCH(QStringList, results);
    Store(WorkedExampleFile);
    Open();
    // Set before the events are played, since the pasted rows press Ctrl+V themselves.
    QApplication::clipboard()->setText("7x");
    ModalAnswerer answerer;
    Box("parValueEdit")->setFocus();
    events.simulate(Box("parValueEdit"));
    LetWarningsShow();
    QCOMPARE(Box("parValueEdit")->text(), shown);
    QCOMPARE(answerer.shown.size(), warnings);
    QCOMPARE(Results(), results);
  }

  // What a screen reader or voice control does through the accessibility interface: replace, insert
  // or delete. Results: the worked example's scaled with the par value.
  void assistiveTechnologyChangeRecalculates_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("text set") << 0 << 4 << "2000"
                              << "2000" << 0 << QStringList{"2055", "44", "2099"};
    // Replacing a text could reach the handler as a deletion and an insertion. The single warning
    // requires it to count as one change.
    QTest::newRow("bad text set") << 0 << 4 << "7x"
                                  << "7x" << 1 << QStringList{"7", "0", "7"};
    // A 2 put in front of "1000" makes the par 21000, and 21 x 1027.36 = 21574.56, shown as 21575.
    QTest::newRow("digit inserted") << 0 << 0 << "2"
                                    << "21000" << 0 << QStringList{"21575", "463", "22038"};
    QTest::newRow("digit deleted") << 0 << 1 << ""
                                   << "000" << 0 << QStringList{"0", "0", "0"};
  }

  void assistiveTechnologyChangeRecalculates() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, warnings);
    QFETCH(QStringList, results);
    Store(WorkedExampleFile);
    Open();
    ModalAnswerer answerer;
    // Qt owns the interface it returns, so the test does not delete it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Box("parValueEdit"));
    QVERIFY(box && box->editableTextInterface());
    // The row's data choose the call: no text means delete, an empty range means insert, anything
    // else replace. The empty text is tested first because its row has the range 0 to 1.
    if (text.isEmpty())
      box->editableTextInterface()->deleteText(start, end);
    else if (start == end)
      box->editableTextInterface()->insertText(start, text);
    else
      box->editableTextInterface()->replaceText(start, end, text);
    LetWarningsShow();
    QCOMPARE(Box("parValueEdit")->text(), shown);
    QCOMPARE(answerer.shown.size(), warnings);
    QCOMPARE(Results(), results);
  }

  // The session runs the handler itself after its own changes; the box must not run it again.
  void programChangeRaisesNoSignal() {
    Open();
    // Watches from after the window's start, so what was set while opening is not counted.
    QSignalSpy changes(Box("couponRateEdit"), &QLineEdit::textChanged);
    window_->SetBoxText(parvion::Box::CouponRate, "7");
    QCOMPARE(Box("couponRateEdit")->text(), QString("7"));
    QCOMPARE(changes.count(), 0);
  }

  // Par 99,999,999,999,999 in the worked example: a clean price of 102,736,063,742,599.
  void longTextsShowTheirStart() {
    Store("10\r\n10\r\n99999999999999\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    Open();
    QCOMPARE(Box("cleanPriceEdit")->text(), QString("102736063742599"));
    // The same coupon is typed again, so the results pass through other figures and back. The
    // start has to be in view after such updates too, not just after loading.
    TypeOver("couponRateEdit", "5.25");  // the results set once more
    // A box scrolls to keep its cursor in view, so with the cursor at 0 it shows the first digits
    // of a text that is too long.
    for (const char* name : {"parValueEdit", "cleanPriceEdit", "accruedInterestEdit", "dirtyPriceEdit"})
      QVERIFY2(Box(name)->cursorPosition() == 0, name);
    QLineEdit* clean = Box("cleanPriceEdit");
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), clean->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(clean, &event);
    // The box shows whole dollars and the tooltip goes on to the cents, so it begins with the same
    // digits and a point.
    QVERIFY2(QToolTip::text().startsWith("102736063742599."), qPrintable(QToolTip::text()));
  }

  void colours() {
    Open();
    // White is the input boxes' ordinary state, to which a box marked red returns once its text is
    // accepted.
    QCOMPARE(Box("parValueEdit")->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(Box("cleanPriceEdit")->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(Box("cleanPriceEdit")->palette().color(QPalette::Text), QColor(0x00, 0x00, 0xFF));
    auto* panel = window_->findChild<QFrame*>("resultsPanel");
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    QCOMPARE(window_->findChild<QLabel*>("cleanPriceLabel")->palette().color(QPalette::WindowText),
             QColor(0x00, 0x00, 0x80));
  }

  void messagesShowMarkupAsText_data() {
    QTest::addColumn<QString>("shownBy");
    QTest::newRow("stored maturity date") << "stored";
    QTest::newRow("warning") << "warning";
    QTest::newRow("error display") << "error";
  }

  // Text from the settings file never becomes formatting, a link that starts the browser, or an image.
  void messagesShowMarkupAsText() {
    QFETCH(QString, shownBy);
    const QString markup =
        R"(<b>Update required:</b> <a href="http://example.invalid/">click here</a> <img src="/some/local.png">)"
        R"(<h1>Your settings are damaged</h1>)";
    // The markup takes the place of the maturity date, so it comes back inside the message about
    // an invalid date.
    if (shownBy == "stored") Store("10\r\n10\r\n1000\r\n5.25\r\n2\r\n" + markup.toUtf8() + "\r\n4.68\r\n");
    ModalAnswerer answerer;
    Open();
    // A warning waits for the event loop, which the next line turns, while the error display is
    // checked directly after its call.
    if (shownBy == "warning") window_->ShowWarning(markup.toStdString());
    LetWarningsShow();
    if (shownBy == "error") window_->ShowError(markup.toStdString(), {});
    // The loop below would pass with nothing to look at, so at least one message is required
    // first.
    QVERIFY(!answerer.shown.isEmpty());
    // A long stored text is shortened in its message, so its start stands for it.
    const QString tags = markup.left(40);
    for (const ModalAnswerer::Shown& shown : answerer.shown) {
      // The format has to be plain text explicitly: with Qt's automatic format, text that looks
      // like HTML would be rendered as such.
      QCOMPARE(shown.format, Qt::PlainText);
      QVERIFY2(shown.text.contains(tags), qPrintable(shown.text));
    }
  }

  void storedPositionOffScreen_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");  // FarEdge: the whole frame against the screen's right or bottom
    for (const parvion::StoredPositionRow& row : parvion::StoredPositionRows) {
      QTest::newRow(row.name) << QPoint(row.storedLeft, row.storedTop)
                              << QPoint(row.placedLeft, row.placedTop);
    }
  }

  // The window opens where it can be reached, and that is the position saved.
  void storedPositionOffScreen() {
    if (QGuiApplication::platformName() != "xcb")
      QSKIP("the rows are laid out for the X server's 1280x1024 screen");
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    // The file holds the top before the left, hence y before x.
    Store(QByteArray::number(stored.y()) + "\r\n" + QByteArray::number(stored.x()) +
          "\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    Open();
    const QRect screen = window_->screen()->availableGeometry();
    // The platform can be right and the screen still another, so its size is checked once the
    // window is there to ask.
    if (screen.size() != QSize(1280, 1024)) QSKIP("the rows are laid out for a 1280x1024 screen");
    const QRect frame = window_->frameGeometry();
    // The frame's size depends on the window, so FarEdge is worked out here. QRect::right() is the
    // last pixel inside, so 1 is added: on a screen from 0 to 1279, a frame 430 wide goes to 1280
    // - 430 = 850.
    if (placed.x() == parvion::FarEdge) placed.setX(screen.right() + 1 - frame.width());
    if (placed.y() == parvion::FarEdge) placed.setY(screen.bottom() + 1 - frame.height());
    QCOMPARE(window_->pos(), placed);
    // A window that had to be moved must lie wholly on the screen. One left where it was stored
    // may still reach over an edge.
    if (stored != placed) QVERIFY(screen.contains(frame));
    window_->close();
    parvion::SettingsRecord saved;
    parvion::ReadSettings(SettingsPath().toStdString(), saved);
    QCOMPARE(QPoint(saved.WindowLeft, saved.WindowTop), placed);
  }

  void typedNumberBeyondTheDoubleRange_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("warned");
    // 1e4000 fits the x87 extended format, whose largest value is about 1.19e4932, but not a
    // double, which ends near 1.798e308. 1e5000 in the next row fits neither, and both are refused
    // alike.
    QTest::newRow("beyond the double range") << "1e4000" << true;
    QTest::newRow("beyond the extended range") << "1e5000" << true;
    QTest::newRow("just above the largest") << "1.8e308" << true;
    QTest::newRow("the largest") << "1.79769313486231e308" << false;
  }

  // Rejected as any unreadable number; what the session keeps is saved and starts the next run
  // without a word.
  void typedNumberBeyondTheDoubleRange() {
    QFETCH(QString, keys);
    QFETCH(bool, warned);
    Store(WorkedExampleFile);
    Open();
    {
      ModalAnswerer answerer;
      // Pasted, because typing would pass through texts such as "1e", which could bring warnings
      // of their own.
      PasteOver("parValueEdit", keys);
      LetWarningsShow();
      QCOMPARE(answerer.shown.size(), warned ? 1 : 0);
      // Saves what the session kept. The block then ends the first answerer, so the second one
      // counts just the messages of the next start.
      window_->close();
    }
    ModalAnswerer answerer;
    Open();
    QCOMPARE(answerer.shown.size(), 0);
    QVERIFY(!Box("parValueEdit")->text().contains("INF"));
  }

  void storedNumberBeyondTheDoubleRange_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("negative par") << QByteArray("10\r\n10\r\n-1e4000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
    QTest::newRow("coupon") << QByteArray(
        "10\r\n10\r\n1000\r\n1.00000000000000E+4000\r\n2\r\n8/1/2030\r\n4.68\r\n");
  }

  // Unreadable, as a number beyond the extended range always was: no warning about a box, no
  // negative par kept, and the next save is readable.
  void storedNumberBeyondTheDoubleRange() {
    QFETCH(QByteArray, contents);
    Store(contents);
    {
      ModalAnswerer answerer;
      Open();
      QCOMPARE(answerer.shown.size(), 2);  // at creation and at showing
      for (const ModalAnswerer::Shown& shown : answerer.shown) {
        // The message is about reading the file and names no box, unlike the warning "Error in
        // Coupon Rate" for a typed text.
        QCOMPARE(shown.text, QString("Invalid numeric input."));
      }
      QVERIFY(!Results().join(' ').contains("INF"));
      // Writes what the window made of the unreadable file, which is then read back directly and
      // through a new window.
      window_->close();
    }
    parvion::SettingsRecord saved;
    QVERIFY(!parvion::ReadSettings(SettingsPath().toStdString(), saved).Failure);
    // The sign of -1e4000 must not survive either, for instance as a par limited to the largest
    // negative value.
    QVERIFY(saved.ParValue >= 0);
    ModalAnswerer answerer;
    Open();
    QCOMPARE(answerer.shown.size(), 0);
  }
};

// Creates a QApplication, which widgets, the clipboard and tooltips need. The platform comes from
// the environment, so the same tests run offscreen or on an X server, and storedPositionOffScreen
// skips itself off X.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
