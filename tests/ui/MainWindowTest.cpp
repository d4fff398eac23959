#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "FixedClock.h"
#include "ModalAnswerer.h"
#include "NumberText.h"
#include "ParvionU.h"
#include "SettingsFile.h"
#include "Valuation.h"

namespace {

// Matures 1 August 2030: the results are 1027, 22 and 1049.
const QByteArray WorkedExampleFile = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  parvion::FixedClock clock_;
  std::unique_ptr<TParvionF> window_;

  QString SettingsPath() const { return folder_.filePath("parvion.fig"); }
  void Store(const QByteArray& contents) const {
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
  }
  void Open() {
    window_ = std::make_unique<TParvionF>(SettingsPath().toStdString(), clock_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  QLineEdit* Box(const char* name) const { return window_->findChild<QLineEdit*>(name); }
  QStringList Results() const { return {Box("Edit3")->text(), Box("Edit4")->text(), Box("Edit5")->text()}; }
  // The user selects the box's text and types over it, key by key.
  void TypeOver(const char* name, const QString& keys) const {
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
  // The user pastes over the box's text in one go.
  void PasteOver(const char* name, const QString& text) const {
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }

 private slots:
  void init() { QFile::remove(SettingsPath()); }
  void cleanup() { window_.reset(); }

  void startsWithDefaultsWithoutSettings() {
    Open();
    QCOMPARE(window_->pos(), QPoint(10, 10));
    const QStringList inputs = {Box("Edit1")->text(), Box("Edit2")->text(), Box("Edit9")->text(),
                                Box("Edit6")->text(), Box("Edit7")->text()};
    QCOMPARE(inputs, QStringList({"1000", "5.25", "2", "8/1/2015", "4.68"}));
    QCOMPARE(Results(), QStringList({"937", "48", "985"}));
  }

  void typingRecalculates_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("par value") << "Edit1"
                               << "1500"
                               << "1500" << QStringList{"1541", "33", "1574"};
    QTest::newRow("coupon rate capped at 100") << "Edit2"
                                               << "150"
                                               << "100" << QStringList{"5575", "420", "5996"};
    QTest::newRow("frequency capped at 12") << "Edit9"
                                            << "13"
                                            << "12" << QStringList{"1028", "0", "1028"};
    QTest::newRow("zero coupon") << "Edit9"
                                 << "0"
                                 << "0" << QStringList{"775", "0", "775"};
    QTest::newRow("market rate 0") << "Edit7"
                                   << "0"
                                   << "0" << QStringList{"1289", "22", "1311"};
    QTest::newRow("maturity typed key by key") << "Edit6"
                                               << "1/1/35"
                                               << "1/1/35" << QStringList{"1043", "0", "1043"};
  }

  void typingRecalculates() {
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QStringList, results);
    Store(WorkedExampleFile);
    Open();
    QCOMPARE(Results(), QStringList({"1027", "22", "1049"}));
    TypeOver(box.toLatin1().constData(), keys);
    QCOMPARE(Box(box.toLatin1().constData())->text(), shown);
    QCOMPARE(Results(), results);
  }

  void badNumberWarnsAndCountsItsDigits() {
    Store(WorkedExampleFile);
    Open();
    ModalAnswerer answerer;
    TypeOver("Edit2", "x");
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.shown[0].title, QString("Warning"));
    QCOMPARE(answerer.shown[0].text, QString("Error in Coupon Rate"));
    QCOMPARE(answerer.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(Box("Edit2")->text(), QString("x"));
    QCOMPARE(Results(), QStringList({"775", "0", "775"}));
  }

  void pastedBadText_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("shown");
    const QString longDigits(10000, '9');
    const QString nonAscii = QString::fromUtf8("\uFF11\uFF12");  // full-width 12
    const QString control = QString("1") + QChar(7);
    QTest::newRow("par empty") << "Edit1"
                               << "" << false << "0";
    QTest::newRow("par spaces") << "Edit1"
                                << "   " << true << "   ";
    QTest::newRow("par 10,000 digits") << "Edit1" << longDigits << true << longDigits;
    QTest::newRow("par non-ASCII") << "Edit1" << nonAscii << true << nonAscii;
    QTest::newRow("par control character") << "Edit1" << control << true << control;
    QTest::newRow("coupon empty") << "Edit2"
                                  << "" << false << "0";
    QTest::newRow("coupon 10,000 digits") << "Edit2" << longDigits << true << "100";
    QTest::newRow("coupon non-ASCII") << "Edit2" << nonAscii << true << nonAscii;
    QTest::newRow("frequency spaces") << "Edit9"
                                      << "   " << true << "   ";
    QTest::newRow("frequency 10,000 digits") << "Edit9" << longDigits << true << "12";
    QTest::newRow("frequency control character") << "Edit9" << control << true << control;
    QTest::newRow("market empty") << "Edit7"
                                  << "" << false << "0";
    QTest::newRow("market control character") << "Edit7" << control << true << control;
    QTest::newRow("market non-ASCII") << "Edit7" << nonAscii << true << nonAscii;
    QTest::newRow("date empty") << "Edit6"
                                << "" << false << "Enter Date";
    QTest::newRow("date with letters") << "Edit6"
                                       << "8/1/20x5" << false << "8/1/20x5";
    QTest::newRow("date non-ASCII") << "Edit6" << QString::fromUtf8("\uFF18/1/30") << false
                                    << QString::fromUtf8("\uFF18/1/30");
    QTest::newRow("date 10,000 digits") << "Edit6" << longDigits << false << longDigits;
    QTest::newRow("date control character")
        << "Edit6" << QString("8/1/30") + QChar(7) << false << QString("8/1/30") + QChar(7);
  }

  // Warned or corrected or red, and the results still follow from what the boxes hold.
  void pastedBadText() {
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(bool, warned);
    QFETCH(QString, shown);
    Store(WorkedExampleFile);
    Open();
    ModalAnswerer answerer;
    PasteOver(box.toLatin1().constData(), pasted);
    QCOMPARE(answerer.shown.size(), warned ? 1 : 0);
    QCOMPARE(Box(box.toLatin1().constData())->text(), shown);
    if (box == "Edit6") QCOMPARE(Box("Edit6")->palette().color(QPalette::Base), QColor(Qt::red));

    const auto real = [this](const char* name) {
      return parvion::ParseReal(Box(name)->text().toStdString()).Value;
    };
    const auto clampRate = [](long double rate) { return std::clamp(rate, 0.0L, 100.0L); };
    const parvion::BondInputs inputs{
        std::max(real("Edit1"), 0.0L),
        clampRate(real("Edit2")),
        std::clamp(parvion::ParseInteger(Box("Edit9")->text().toStdString()).Value, 0, 12),
        parvion::ParseDate("8/1/2030", 2025),
        clampRate(real("Edit7")),
        clock_.Today()};
    const parvion::BondResults expected = parvion::Value(inputs);
    const auto shownAs = [](long double value) {
      return QString::fromStdString(
          parvion::FormatDisplay(parvion::RoundToDigits(parvion::ToNearestDouble(value), 0)));
    };
    QCOMPARE(Results(), QStringList({shownAs(expected.CleanPrice), shownAs(expected.AccruedInterest),
                                     shownAs(expected.DirtyPrice)}));
  }

  void unusableDateTurnsRed() {
    Store(WorkedExampleFile);
    Open();
    PasteOver("Edit6", "2/30/30");
    QCOMPARE(Box("Edit6")->palette().color(QPalette::Base), QColor(Qt::red));
    QCOMPARE(Results(), QStringList({"1027", "22", "1049"}));
    TypeOver("Edit6", "1/1/35");
    QCOMPARE(Box("Edit6")->palette().color(QPalette::Base), QColor(Qt::white));
  }

  void storedDateFailureUsesTheErrorDisplay() {
    Store("10\r\n10\r\n1000\r\n5.25\r\n2\r\nabc\r\n4.68\r\n");
    ModalAnswerer answerer;
    Open();
    QCOMPARE(answerer.shown.size(), 2);  // at creation and at showing
    QCOMPARE(answerer.shown[0].title, QCoreApplication::applicationName());
    QCOMPARE(answerer.shown[0].text, QString("'abc' is not a valid date."));
    QCOMPARE(answerer.shown[0].icon, QMessageBox::Critical);
    QCOMPARE(Box("Edit6")->text(), QString("1/2/35"));
  }

  void tabOrderVisitsTheResultsAfterThePar() {
    Open();
    // Activated by hand: no window manager runs under the virtual display to do it.
    QApplication::setActiveWindow(window_.get());
    QTRY_VERIFY(window_->isActiveWindow());
    Box("Edit1")->setFocus();
    QStringList visited;
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, QStringList({"Edit3", "Edit4", "Edit5", "Edit2", "Edit9", "Edit6", "Edit7"}));
    // Entering a box from the keyboard selects its text, so typing replaces it.
    QCOMPARE(Box("Edit7")->selectedText(), Box("Edit7")->text());
  }

  void resultBoxesTakeNoTyping() {
    Open();
    const QString before = Box("Edit3")->text();
    Box("Edit3")->setFocus();
    QTest::keyClicks(Box("Edit3"), "99");
    QCOMPARE(Box("Edit3")->text(), before);
    QVERIFY(Box("Edit3")->focusPolicy() & Qt::TabFocus);
  }

  void exitSavesBesideTheExecutable() {
    const QString besideExecutable = QString::fromStdString(
        parvion::SettingsPathFor(QCoreApplication::applicationFilePath().toStdString()));
    QFile::remove(besideExecutable);
    window_ = std::make_unique<TParvionF>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->findChild<QAction*>("Exit1")->trigger();
    QVERIFY(!window_->isVisible());
    QFile file(besideExecutable);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("10\r\n10\r\n 1.00000000000000E+0003\r\n 5.25000000000000E+0000\r\n2\r\n8/1/2015\r\n"
                        " 4.68000000000000E+0000\r\n"));
    file.remove();
  }

  void failedSaveIsReportedAndTheWindowCloses() {
    Open();
    QVERIFY(QDir().mkdir(SettingsPath()));
    ModalAnswerer answerer;
    window_->close();
    QVERIFY(!window_->isVisible());
    QCOMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.shown[0].text, QString("File access denied."));
    QDir().rmdir(SettingsPath());
  }

  void helpCommandAsksForHelp() {
    Open();
    QSignalSpy spy(window_.get(), &TParvionF::helpRequested);
    window_->findChild<QAction*>("Help1")->trigger();
    QCOMPARE(spy.count(), 1);
  }

  void homePageOpensInTheBrowser() {
    Open();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    window_->findChild<QAction*>("WemloHomePage1")->trigger();
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://www.wemlo.example/")});
  }

  void menuBarHoldsTheThreeCommands() {
    Open();
    QStringList captions;
    for (QAction* action : window_->menuBar()->actions()) captions << action->text();
    QCOMPARE(captions, QStringList({"File", "Help", "Wemlo Home Page"}));
    QCOMPARE(window_->findChild<QAction*>("Exit1")->text(), QString("Exit"));
    QCOMPARE(window_->windowTitle(), QString("Wemlo"));
  }

  void carriesItsIconOnceOnScreen() {
    Open();
    QTRY_VERIFY(!window_->windowIcon().pixmap(32).isNull());
  }

  void resultTooltipShowsCents() {
    Store(WorkedExampleFile);
    Open();
    QLineEdit* clean = Box("Edit3");
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), clean->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(clean, &event);
    QCOMPARE(QToolTip::text(), QString("1027.36"));
    TypeOver("Edit1", "2000");
    QApplication::sendEvent(clean, &event);
    QCOMPARE(QToolTip::text(), QString("2054.72"));
  }

  void boxesAreNamedByTheirLabels() {
    Open();
    QCOMPARE(Box("Edit1")->accessibleName(), QString("Bond Par Value"));
    QCOMPARE(Box("Edit2")->accessibleName(), QString("Coupon Rate (percent)"));
    QCOMPARE(Box("Edit9")->accessibleName(), QString("Payment Frequency (per year)"));
    QCOMPARE(Box("Edit6")->accessibleName(), QString("Maturity Date format (m/d/yy)"));
    QCOMPARE(Box("Edit5")->accessibleName(), QString("Dirty Bond Price"));
  }

  void controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(120, 11, 184, 37) << "Parvion";
    QTest::newRow("Label2") << "Label2" << QRect(24, 72, 259, 19)
                            << "Bond Par Value.................................$";
    QTest::newRow("Label4") << "Label4" << QRect(24, 114, 261, 19)
                            << "Coupon Rate (percent)..................%";
    QTest::newRow("Label12") << "Label12" << QRect(24, 157, 261, 19)
                             << "Payment Frequency (per year)........";
    QTest::newRow("Label3") << "Label3" << QRect(24, 204, 257, 19)
                            << "Maturity Date...........format (m/d/yy)";
    QTest::newRow("Label5") << "Label5" << QRect(24, 247, 260, 19)
                            << "Current Market Rate.......................%";
    QTest::newRow("Edit1") << "Edit1" << QRect(287, 67, 113, 27) << "";
    QTest::newRow("Edit2") << "Edit2" << QRect(287, 111, 113, 27) << "";
    QTest::newRow("Edit9") << "Edit9" << QRect(287, 155, 113, 27) << "";
    QTest::newRow("Edit6") << "Edit6" << QRect(287, 199, 113, 27) << "";
    QTest::newRow("Edit7") << "Edit7" << QRect(287, 243, 113, 27) << "";
    QTest::newRow("Panel1") << "Panel1" << QRect(13, 291, 397, 137) << "";
    QTest::newRow("Label6") << "Label6" << QRect(16, 22, 250, 19)
                            << "Clean Bond Price...........................$";
    QTest::newRow("Label7") << "Label7" << QRect(16, 58, 250, 19)
                            << "Accrued Interest.............................$";
    QTest::newRow("Label9") << "Label9" << QRect(16, 98, 250, 19)
                            << "Dirty Bond Price.............................$";
    QTest::newRow("Edit3") << "Edit3" << QRect(269, 18, 113, 27) << "";
    QTest::newRow("Edit4") << "Edit4" << QRect(269, 55, 113, 27) << "";
    QTest::newRow("Edit5") << "Edit5" << QRect(269, 93, 113, 27) << "";
  }

  void controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Open();
    auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
      // Each caption fits its label in the Arial-metric face (which hints one caption a pixel wider).
      QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= geometry.width() + 1, qPrintable(name));
    }
    QCOMPARE(window_->centralWidget()->size(), QSize(424, 442));
  }

  void colours() {
    Open();
    QCOMPARE(Box("Edit1")->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(Box("Edit3")->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    QCOMPARE(Box("Edit3")->palette().color(QPalette::Text), QColor(0x00, 0x00, 0xFF));
    auto* panel = window_->findChild<QFrame*>("Panel1");
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    QCOMPARE(window_->findChild<QLabel*>("Label6")->palette().color(QPalette::WindowText),
             QColor(0x00, 0x00, 0x80));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
