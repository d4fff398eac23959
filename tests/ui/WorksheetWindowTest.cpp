// SPDX-License-Identifier: MIT
#include <QAbstractItemModel>
#include <QAction>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScatterSeries>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <memory>
#include <sstream>

#include "CashFlowModel.h"
#include "FixedClock.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "PriceCommand.h"
#include "Pricing.h"
#include "WorksheetFigures.h"
#include "WorksheetHelp.h"
#include "WorksheetWindow.h"

namespace {

// The worked example under the market's method on actual/365, valued on the fixed clock's 1 January 2025.
const QByteArray MarketExample = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\nmarket 3\r\n";

// Gives the points of the first series with this name, or an empty list when there is none. The
// cast is unchecked, so the name must belong to a series that holds points, such as a line or a
// scatter.
QList<QPointF> Points(const QChart* chart, const QString& name) {
  for (QAbstractSeries* series : chart->series()) {
    if (series->name() == name) return static_cast<QXYSeries*>(series)->points();
  }
  return {};
}

// Joins the shown text of the cells row by row, with a tab after each, so that the table before
// and after a step can be compared as one string.
QString CellTexts(const QAbstractItemModel* model) {
  QString texts;
  for (int row = 0; row < model->rowCount(); ++row) {
    for (int column = 0; column < model->columnCount(); ++column)
      texts += model->index(row, column).data().toString() + '\t';
  }
  return texts;
}

}  // namespace

// Each test drives real windows. init lays down fresh files, OpenCalculator builds the calculator
// from them, and OpenWorksheet then opens the worksheet through the calculator and finds its
// window. Boxes, figures, table and chart are reached by object name, so renaming a widget breaks
// the lookups here. Expected prices come from the pricing core through PricedAt, not from figures
// written into the tests.
class WorksheetWindowTest : public QObject {
  Q_OBJECT

 private:
  // One folder serves the whole run, so files left by one test would reach the next if init did
  // not remove them.
  QTemporaryDir folder_;
  // Declared before calculator_, which is given it, so it is destroyed after the calculator.
  parvion::FixedClock clock_;
  std::unique_ptr<MainWindow> calculator_;
  // Not owned here. It is good only from a call of OpenWorksheet until that window is destroyed,
  // so a test that reopens the calculator must open the worksheet again before using the boxes.
  WorksheetWindow* worksheet_ = nullptr;

  QString SettingsPath() const { return folder_.filePath("parvion.fig"); }
  QString WorksheetPath() const { return folder_.filePath("parvion.worksheet"); }
  // Replaces whatever the file held. The file is closed as the function returns, so the contents
  // are on disk before a window reads them. A failed QVERIFY here marks the test as failed but
  // returns only from this helper, not from the test that called it.
  void Store(const QString& path, const QByteArray& contents) const {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
  }
  // make_unique builds the new window before the old one in calculator_ is destroyed, so a test
  // that restarts the calculator resets the pointer first.
  void OpenCalculator() {
    calculator_ = std::make_unique<MainWindow>(SettingsPath().toStdString(), clock_);
    calculator_->show();
    QVERIFY(QTest::qWaitForWindowExposed(calculator_.get()));
  }
  void OpenWorksheet() {
    calculator_->OpenWorksheet();
    // Cleared before the search, so that a window from an earlier opening cannot pass for this one
    // when none is found.
    worksheet_ = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<WorksheetWindow*>(window)) worksheet_ = found;
    }
    QVERIFY(worksheet_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(worksheet_));
  }
  QLineEdit* Box(const char* name) const { return worksheet_->findChild<QLineEdit*>(name); }
  // The object name is built from the enumerator's number: a result numbered 3 is looked up as
  // "result3Edit". The numbering in WorksheetResult and the names in the window must therefore
  // change together.
  QLineEdit* Result(parvion::WorksheetResult result) const {
    return worksheet_->findChild<QLineEdit*>(QString("result%1Edit").arg(static_cast<int>(result)));
  }
  // The texts come in the order of the WorksheetResults table, so two lists taken at different
  // times match figure by figure.
  QStringList Results() const {
    QStringList texts;
    for (const parvion::WorksheetResultRow& row : parvion::WorksheetResults)
      texts << Result(row.Result)->text();
    return texts;
  }
  QChart* Chart() const { return worksheet_->findChild<QChartView*>("priceYieldChart")->chart(); }
  QTableView* Table() const { return worksheet_->findChild<QTableView*>("cashFlowTable"); }
  // The user selects the box's text and types over it, key by key.
  void TypeOver(const char* name, const QString& keys) const {
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    // keyClicks sends nothing for an empty string, which would leave the selected text in place,
    // so an empty entry needs a key of its own.
    if (keys.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, keys);
  }
  // The user pastes over the box's text in one go: no keystroke gives another bond on the way.
  void PasteOver(const char* name, const QString& text) const {
    QLineEdit* edit = Box(name);
    edit->setFocus();
    edit->selectAll();
    // Overwrites the clipboard, so a test that checks copied text must not paste between the copy
    // and the check.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  // The bond the worksheet shows, priced by the pricing core per 100 at a yield.
  parvion::Pricing PricedAt(long double yield) const {
    // The date is dereferenced without a check, so PricedAt may be called only while the
    // settlement and maturity boxes hold dates that can be read.
    const auto date = [this](const char* name) {
      return *parvion::ReadDate(Box(name)->text().toStdString(), 2025);
    };
    // Par is fixed at 100 whatever the par box says, because the quotes and the chart are per 100.
    // Redemption and the odd dates are not passed on, so the result matches the worksheet only
    // while those boxes describe a plain bond. The basis is the combo box's index, taken as the
    // basis number.
    const parvion::Result<parvion::Pricing> priced =
        parvion::PriceBond({.Bond = {.ParValue = 100,
                                     .CouponRate = Box("couponEdit")->text().toDouble(),
                                     .Frequency = Box("frequencyEdit")->text().toInt(),
                                     .MaturityDate = date("maturityEdit")},
                            .Given = {.Kind = parvion::QuoteKind::MarketRate, .Value = yield},
                            .Choice = {.Method = parvion::PricingMethod::Market,
                                       .Basis = *parvion::DayBasisNumbered(
                                           worksheet_->findChild<QComboBox*>("basisBox")->currentIndex())},
                            .ValuationDate = date("settlementEdit"),
                            .Wanted = {.Risk = true}});
    // A bond that does not price gives a default Pricing, so the caller's comparison has to catch
    // the failure.
    return priced.Value.value_or(parvion::Pricing{});
  }

 private slots:
  // Runs before every test and every data row, so each starts with the same stored bond and no
  // saved worksheet.
  void init() {
    QFile::remove(SettingsPath());
    QFile::remove(WorksheetPath());
    QFile::remove(WorksheetPath() + ".bad");
    // QFile::remove does not delete a folder, and one of the tests puts a folder at this path.
    QDir(WorksheetPath()).removeRecursively();
    Store(SettingsPath(), MarketExample);
  }
  // Runs after every test and data row, failed ones too, so the calculator is gone before init
  // replaces its files.
  void cleanup() { calculator_.reset(); }

  // Alt+M, W opens the worksheet with the calculator's bond and basis; after that the two are apart,
  // until Worksheet, Calculator's Bond takes the calculator's again.
  void opensFromTheMethodMenuWithTheCalculatorsBond() {
    OpenCalculator();
    // QApplication::focusWidget() is null while none of the program's windows is active, so the
    // key press below has to wait for activation.
    QApplication::setActiveWindow(calculator_.get());
    QTRY_VERIFY(calculator_->isActiveWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    auto* methodMenu = calculator_->findChild<QMenu*>("methodMenu");
    QTRY_VERIFY(methodMenu->isVisible());
    QTest::keyClick(methodMenu, Qt::Key_W);
    QTRY_VERIFY(!methodMenu->isVisible());
    OpenWorksheet();
    QVERIFY(!worksheet_->isModal());
    const QStringList boxes = {Box("parEdit")->text(),       Box("couponEdit")->text(),
                               Box("frequencyEdit")->text(), Box("settlementEdit")->text(),
                               Box("maturityEdit")->text(),  Box("redemptionEdit")->text(),
                               Box("yieldEdit")->text()};
    // The settlement date is the fixed clock's day, and 4.68 is the market rate from the stored
    // settings. Redemption has no line in those settings and starts at 100.
    QCOMPARE(boxes, QStringList({"1000", "5.25", "2", "1/1/2025", "8/1/2030", "100", "4.68"}));
    QCOMPARE(worksheet_->findChild<QComboBox*>("basisBox")->currentIndex(), 3);
    // parvion-price on the same bond and day.
    const char* args[] = {"parvion-price", "--method", "market", "--basis",     "3",       "--par",
                          "1000",          "--coupon", "5.25",   "--frequency", "2",       "--maturity",
                          "8/1/2030",      "--market", "4.68",   "--as-of",     "1/1/2025"};
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    QCOMPARE(parvion::RunPriceCommand(static_cast<int>(std::size(args)), args, in, out, err, clock_), 0);
    // The command prints its dollars without thousands separators, so they are taken out of the
    // window's figure. Only the command's first line, the clean price, is compared.
    QCOMPARE("clean " + Result(parvion::WorksheetResult::CleanDollars)->text().remove(',') + "\n",
             QString::fromStdString(out.str()).section('\n', 0, 0) + "\n");

    auto* calculatorPar = calculator_->findChild<QLineEdit*>("parValueEdit");
    calculatorPar->setText("2000");
    QCOMPARE(Box("parEdit")->text(), QString("1000"));
    worksheet_->findChild<QAction*>("calculatorBondAction")->trigger();
    QCOMPARE(Box("parEdit")->text(), QString("2000"));
    QVERIFY(calculator_->isVisible());
  }

  // Each key recalculates, as the calculator does.
  void everyKeystrokeRecalculates() {
    OpenCalculator();
    OpenWorksheet();
    QStringList cleanPrices;
    Box("yieldEdit")->setFocus();
    Box("yieldEdit")->selectAll();
    // The price is read after each key, not once at the end, so a recalculation put off until the
    // typing stops would leave repeated prices and fail the count below.
    for (const QChar key : QString("5.125")) {
      QTest::keyClicks(Box("yieldEdit"), key);
      cleanPrices << Box("cleanPriceEdit")->text();
    }
    // Five keys give five readings. The yields 5, 5.1, 5.12 and 5.125 each have a price of their
    // own, which leaves four.
    cleanPrices.removeDuplicates();
    QCOMPARE(cleanPrices.size(), 4);  // "5" and "5." are the same yield
    QCOMPARE(Box("cleanPriceEdit")->text(),
             QString::fromStdString(parvion::QuoteText(parvion::WorksheetBox::CleanPrice, PricedAt(5.125L))));
  }

  // The box typed into and the box marked red are separate columns because they can differ: an
  // entry may make another box's value the wrong one.
  void redBoxKeepsTheFigures_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("reason");
    QTest::newRow("par not a number") << "parEdit"
                                      << "abc"
                                      << "parEdit"
                                      << "'abc' is not a number";
    // Twelve months over 5 coupons is 2.4 months, which no whole-month schedule can follow.
    QTest::newRow("frequency the method cannot count")
        << "frequencyEdit"
        << "5"
        << "frequencyEdit"
        << "5 coupons a year do not fall a whole number of months";
    // The settlement date is a good date in itself. It is the maturity that no longer comes after
    // it, so the maturity box takes the mark.
    QTest::newRow("settlement on maturity")
        << "settlementEdit"
        << "8/1/2030"
        << "maturityEdit"
        << "the maturity date 8/1/2030 is not after the valuation date 8/1/2030";
    QTest::newRow("odd dates that describe no bond") << "issueEdit"
                                                     << "1/15/2024"
                                                     << "issueEdit"
                                                     << "an issue date needs a first coupon date";
    QTest::newRow("price no yield gives") << "dirtyPriceEdit"
                                          << "0"
                                          << "dirtyPriceEdit"
                                          << "no market rate gives 0";
  }

  // The box turns red with the reason beneath it and in its description; the figures, the table and
  // the chart stay those of the last bond that priced, and a line says so.
  void redBoxKeepsTheFigures() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, marked);
    QFETCH(QString, reason);
    OpenCalculator();
    OpenWorksheet();
    // Taken while the bond still prices, to be compared with what the window shows once the bad
    // entry is in.
    const QStringList results = Results();
    const QString cells = CellTexts(Table()->model());
    const QList<QPointF> curve = Points(Chart(), "Price");
    const QString before = Box(box.toLatin1().constData())->text();
    PasteOver(box.toLatin1().constData(), typed);
    QLineEdit* red = Box(marked.toLatin1().constData());
    QCOMPARE(red->palette().color(QPalette::Base), QColor(0xFF, 0x00, 0x00));
    QVERIFY2(red->accessibleDescription().startsWith(reason), qPrintable(red->accessibleDescription()));
    auto* line = worksheet_->findChild<QLabel*>(marked.replace("Edit", "Reason"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), red->accessibleDescription());
    auto* kept = worksheet_->findChild<QLabel*>("keptLine");
    QVERIFY(kept->isVisible());
    QVERIFY2(kept->text().startsWith("The figures are of the last bond that priced."),
             qPrintable(kept->text()));
    // The note is also the description of the figure's own box, so a screen reader that lands on
    // the figure tells that it is an old one.
    QCOMPARE(Result(parvion::WorksheetResult::DirtyDollars)->accessibleDescription(), kept->text());
    QCOMPARE(Results(), results);
    QCOMPARE(CellTexts(Table()->model()), cells);
    QCOMPARE(Points(Chart(), "Price"), curve);

    // Putting the former text back gives a bond that prices, which must clear the red and hide
    // both lines.
    PasteOver(box.toLatin1().constData(), before);
    QVERIFY(red->palette().color(QPalette::Base) != QColor(0xFF, 0x00, 0x00));
    QCOMPARE(red->accessibleDescription().isEmpty(),
             marked != "cleanPriceEdit" && marked != "dirtyPriceEdit");
    QVERIFY(!line->isVisible());
    QVERIFY(!kept->isVisible());
  }

  // Ctrl+C in the table, and the menu's command anywhere, copy the whole table for a spreadsheet.
  void copiesTheCashFlowsAsTabSeparated() {
    OpenCalculator();
    OpenWorksheet();
    auto* model = Table()->model();
    // February and August in each of the six years 2025 to 2030 make 12 payments, so the total is
    // in row 12. Its last column is the sum of the present values, which is the dirty price in
    // dollars.
    QCOMPARE(model->rowCount(), 12 + 1);  // 1 February 2025 to 1 August 2030, and the total
    QCOMPARE(model->index(12, 4).data().toString(), Result(parvion::WorksheetResult::DirtyDollars)->text());
    QApplication::setActiveWindow(worksheet_);
    QTRY_VERIFY(worksheet_->isActiveWindow());
    Table()->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(Table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 13);
    QCOMPARE(lines.front(), QString("Date\tDays\tAmount ($)\tDiscount Factor\tPresent Value ($)"));
    // 1 February is 31 days after the settlement on 1 January, and half a year's coupon is 1000 x
    // 5.25% / 2 = 26.25.
    QVERIFY2(lines[1].startsWith("2025-02-01\t31\t26.25\t"), qPrintable(lines[1]));
    // Emptied again so that the text from Ctrl+C cannot pass for the menu's copy. The focus then
    // moves to a box, to show that the command does not depend on the table having it.
    QApplication::clipboard()->clear();
    Box("parEdit")->setFocus();
    worksheet_->findChild<QAction*>("copyCashFlowsAction")->trigger();
    QCOMPARE(QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts), lines);
  }

  // The copied text, pasted into an independent spreadsheet engine (Gnumeric's ssconvert reads it as a
  // paste would), gives the table's numbers, and its dates as the payments' own days.
  void copiedTablePastesIntoASpreadsheetAsTheSameNumbers() {
    const QString ssconvert = QStandardPaths::findExecutable("ssconvert");
    if (ssconvert.isEmpty())
      QSKIP("Gnumeric's ssconvert is not installed (scripts/install-deps installs gnumeric)");
    OpenCalculator();
    OpenWorksheet();
    // With this par a coupon is 25000 x 5.25% / 2 = 656.25 and the last payment 25656.25, so the
    // copied text has amounts above a thousand to carry across.
    TypeOver("parEdit", "25000");
    worksheet_->findChild<QAction*>("copyCashFlowsAction")->trigger();
    const QString pasted = folder_.filePath("pasted.txt");
    Store(pasted, QApplication::clipboard()->text().toUtf8());
    const QString read = folder_.filePath("read.csv");
    QProcess spreadsheet;
    // Tabs separate the cells on the way in and semicolons on the way out. The raw format writes
    // the stored values, so a date comes back as its serial number and not as a formatted day.
    spreadsheet.start(
        ssconvert, {"--import-type=Gnumeric_stf:stf_csvtab", "--export-type=Gnumeric_stf:stf_assistant", "-O",
                    "separator=; format=raw", pasted, read});
    QVERIFY(spreadsheet.waitForFinished(60000));
    QCOMPARE(spreadsheet.exitCode(), 0);
    QFile file(read);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first row holds the column headings, so it is dropped and the rest line up with the
    // model's rows.
    const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(1);
    const QAbstractItemModel* model = Table()->model();
    QCOMPARE(rows.size(), model->rowCount());
    // The table must show a CashFlowModel directly: with a proxy model in between, this unchecked
    // cast would be wrong. Flows holds the payments without the total row, which is why the loop
    // below compares the row with its size.
    const auto& flows = static_cast<const CashFlowModel*>(model)->Table().Flows;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QStringList cells = rows[row].split(';');
      QCOMPARE(cells.size(), model->columnCount());
      for (int column = 0; column < model->columnCount(); ++column) {
        const QString shown = model->index(row, column).data().toString().remove(',');
        if (column == 0 && row < static_cast<int>(flows.size())) {
          // The payment's own date number is compared with the spreadsheet's serial number, so the
          // two must count days from the same start.
          QCOMPARE(cells[column].toDouble(), flows[static_cast<std::size_t>(row)].Date);
        } else if (shown.isEmpty() || column == 0) {
          QCOMPARE(cells[column], shown);
        } else {
          QCOMPARE(cells[column].toDouble(), shown.toDouble());
        }
      }
    }
  }

  // The quote typed last decides which price the chart draws: a clean price gives the clean curve,
  // while a yield, or a change to the bond under a yield, gives the dirty one.
  void chartDrawsTheCurveTheBondAndItsTangent_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("priceAxis");
    // How far the tangent's slope may stray from the curve's own: in the last period the price is
    // discounted at simple interest, whose slope the compounding duration misses by about half a
    // percent.
    QTest::addColumn<double>("chordTolerance");
    QTest::newRow("a yield: the dirty price") << "yieldEdit"
                                              << "4.68"
                                              << "Dirty price (per 100)" << 2e-3;
    QTest::newRow("a clean price: the clean one") << "cleanPriceEdit"
                                                  << "101"
                                                  << "Clean price (per 100)" << 2e-3;
    QTest::newRow("a 30-year monthly bond") << "maturityEdit"
                                            << "1/1/2055"
                                            << "Dirty price (per 100)" << 2e-3;
    // Coupons fall on 1 February and 1 August, so from 15 March 2030 only the payment at maturity
    // on 1 August is left.
    QTest::newRow("one payment left") << "settlementEdit"
                                      << "3/15/2030"
                                      << "Dirty price (per 100)" << 1e-2;
  }

  // Each point is the pricing core's price at its yield; the tangent at the bond's point has the
  // slope that the modified duration gives, which is the curve's own slope there.
  void chartDrawsTheCurveTheBondAndItsTangent() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, priceAxis);
    QFETCH(double, chordTolerance);
    OpenCalculator();
    OpenWorksheet();
    // A row names one box only, so the monthly frequency of the 30-year bond is set here. With
    // settlement on 1/1/2025 that makes 30 x 12 = 360 payments.
    if (box == "maturityEdit") TypeOver("frequencyEdit", "12");
    TypeOver(box.toLatin1().constData(), typed);
    const bool clean = box == "cleanPriceEdit";
    // The box shows the yield as text, rounded when it was worked out from a typed price. That is
    // why the checks of the curve's ends and of the bond's point below allow more than rounding in
    // a double.
    const long double yield = Box("yieldEdit")->text().toDouble();
    const QList<QPointF> curve = Points(Chart(), "Price");
    // From 3 below the yield to 3 above it in steps of 0.05 is 120 steps, hence 121 points. The
    // bond's own yield is at index 60.
    QCOMPARE(curve.size(), 121);
    for (const QPointF& point : curve) {
      const parvion::BondResults prices = PricedAt(point.x()).Prices;
      const double price = static_cast<double>(clean ? prices.CleanPrice : prices.DirtyPrice);
      QVERIFY2(std::fabs(point.y() - price) <= 1e-9 * price, qPrintable(QString::number(point.x())));
    }
    QVERIFY(std::fabs(curve.front().x() - (static_cast<double>(yield) - 3)) < 1e-5);
    QVERIFY(std::fabs(curve.back().x() - (static_cast<double>(yield) + 3)) < 1e-5);
    const QList<QPointF> tangent = Points(Chart(), "Tangent (modified duration)");
    QCOMPARE(tangent.size(), 2);
    const double slope = (tangent[1].y() - tangent[0].y()) / (tangent[1].x() - tangent[0].x());
    const parvion::Pricing here = PricedAt(yield);
    const double modified = static_cast<double>(here.Risk->ModifiedDuration);
    const double dirty = static_cast<double>(here.Prices.DirtyPrice);
    // Yields are in percent, so the slope is minus the modified duration times the dirty price
    // over 100: a duration of 5 at a price of 100 gives -5 for each percentage point. The dirty
    // price serves for the clean curve too, because accrued interest does not change with the
    // yield and both curves have the same slope.
    QVERIFY2(std::fabs(slope + modified * dirty / 100) <= 1e-6 * std::fabs(slope),
             qPrintable(QString("%1 against %2").arg(slope).arg(-modified * dirty / 100)));
    // The curve's slope at the bond, from the points 5 basis points either side.
    const double chord = (curve[61].y() - curve[59].y()) / (curve[61].x() - curve[59].x());
    QVERIFY2(std::fabs(slope - chord) <= chordTolerance * std::fabs(slope),
             qPrintable(QString("tangent %1, the curve's own slope %2").arg(slope).arg(chord)));
    const QList<QPointF> bond = Points(Chart(), "The bond");
    QCOMPARE(bond.size(), 1);
    QVERIFY(std::fabs(bond[0].y() -
                      static_cast<double>(clean ? here.Prices.CleanPrice : here.Prices.DirtyPrice)) < 1e-4);
    const QList<QAbstractAxis*> axes = Chart()->axes();
    QCOMPARE(Chart()->axes(Qt::Horizontal).front()->titleText(), QString("Yield (% a year)"));
    QCOMPARE(Chart()->axes(Qt::Vertical).front()->titleText(), priceAxis);
    auto* view = worksheet_->findChild<QChartView*>("priceYieldChart");
    QVERIFY2(view->accessibleDescription().startsWith(clean ? "clean price per 100 against the yield: "
                                                            : "dirty price per 100 against the yield: "),
             qPrintable(view->accessibleDescription()));
  }

  // What was typed, the quote and the basis are there when the worksheet next opens, after a restart.
  void keptAcrossARestart() {
    OpenCalculator();
    OpenWorksheet();
    TypeOver("settlementEdit", "3/15/2025");
    TypeOver("lastCouponEdit", "2/1/2030");
    TypeOver("redemptionEdit", "101");
    TypeOver("cleanPriceEdit", "99.5");
    // Moved away from the calculator's basis 3, so a worksheet that took the calculator's basis
    // again after the restart would be caught.
    worksheet_->findChild<QComboBox*>("basisBox")->setCurrentIndex(0);
    // Recorded after the last change. The clean price was the last quote typed, so equal figures
    // after the restart show that it came back as the quote.
    const QStringList results = Results();
    // Closed as a user would and then destroyed, so only the files carry anything into the second
    // start. init removed the worksheet file, so finding one afterwards means this session wrote
    // it.
    calculator_->close();
    calculator_.reset();
    QVERIFY(QFile::exists(WorksheetPath()));

    OpenCalculator();
    OpenWorksheet();
    QCOMPARE(Box("settlementEdit")->text(), QString("3/15/2025"));
    QCOMPARE(Box("lastCouponEdit")->text(), QString("2/1/2030"));
    QCOMPARE(Box("redemptionEdit")->text(), QString("101"));
    QCOMPARE(Box("cleanPriceEdit")->text(), QString("99.5"));
    QCOMPARE(worksheet_->findChild<QComboBox*>("basisBox")->currentIndex(), 0);
    QCOMPARE(Results(), results);
  }

  void fileThatCannotBeReadIsReported_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("detail");
    QTest::newRow("a damaged line") << false << "line 2 cannot be read";
    QTest::newRow("a folder in its place") << true << "parvion.worksheet";
  }

  // The calculator opens as ever; the worksheet says what failed, and starts from the lines that read
  // or the calculator's bond. A damaged file is kept as .bad when the worksheet is saved.
  void fileThatCannotBeReadIsReported() {
    QFETCH(bool, folder);
    QFETCH(QString, detail);
    // The first line reads and the second has no value. Par must therefore come from the file, as
    // 500, and the maturity from the calculator's bond.
    const QByteArray damaged = "par=500\nmaturity\n";
    if (folder) {
      QVERIFY(QDir().mkdir(WorksheetPath()));
    } else {
      Store(WorksheetPath(), damaged);
    }
    // Made before the calculator, so that a message at the calculator's own start would be counted
    // too. There must be none until the worksheet opens.
    ModalAnswerer answerer;
    OpenCalculator();
    QCOMPARE(answerer.shown.size(), 0);
    OpenWorksheet();
    QTRY_COMPARE(answerer.shown.size(), 1);
    QCOMPARE(answerer.shown[0].icon, QMessageBox::Critical);
    QVERIFY2(answerer.shown[0].detail.contains(detail), qPrintable(answerer.shown[0].detail));
    QCOMPARE(Box("parEdit")->text(), QString(folder ? "1000" : "500"));
    QCOMPARE(Box("maturityEdit")->text(), QString("8/1/2030"));
    QVERIFY(calculator_->isVisible());
    // Only a damaged file is set aside as .bad, so the row with the folder ends here.
    if (folder) return;
    worksheet_->close();
    QFile bad(WorksheetPath() + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    // The copy must hold the very bytes of the damaged file, including the line that could not be
    // read.
    QCOMPARE(bad.readAll(), damaged);
  }

  // Tab goes through every box (the day count after the frequency), the quotes, the figures, the
  // table and the chart, each named by its caption.
  void tabWalksEveryBoxTheTableAndTheChart() {
    OpenCalculator();
    OpenWorksheet();
    QApplication::setActiveWindow(worksheet_);
    QTRY_VERIFY(worksheet_->isActiveWindow());
    Box("parEdit")->setFocus();
    QStringList names;
    // The 30th name must be the par box again, which shows that Tab comes back to the start after
    // 29 stops. A new box or figure changes this count.
    for (int i = 0; i < 30; ++i) {
      names << QApplication::focusWidget()->accessibleName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList expected;
    for (const parvion::WorksheetBoxRow& row : parvion::WorksheetBoxes) {
      expected << QString::fromUtf8(row.Caption.data(), static_cast<qsizetype>(row.Caption.size()));
      // The day count is a combo box with no row in WorksheetBoxes, so its place in the order is
      // put in by hand.
      if (row.Box == parvion::WorksheetBox::Frequency) expected << "Day Count";
    }
    for (const parvion::WorksheetResultRow& row : parvion::WorksheetResults)
      expected << QString::fromUtf8(row.Caption.data(), static_cast<qsizetype>(row.Caption.size()));
    expected << "Cash Flows"
             << "Price-Yield Chart"
             << "Par Value ($)";
    QCOMPARE(names, expected);
    // In the table, the arrow keys move from cell to cell.
    Table()->setFocus();
    // Tab treats the whole table as one stop, which leaves the arrow keys to reach the cells.
    Table()->setCurrentIndex(Table()->model()->index(0, 0));
    QTest::keyClick(Table(), Qt::Key_Down);
    QTest::keyClick(Table(), Qt::Key_Right);
    QCOMPARE(Table()->currentIndex(), Table()->model()->index(1, 1));
  }

  void closesFromTheKeyboard_data() {
    QTest::addColumn<QKeyCombination>("keys");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
  }

  // As the help window closes: the calculator stays, and the worksheet is saved.
  void closesFromTheKeyboard() {
    QFETCH(QKeyCombination, keys);
    OpenCalculator();
    OpenWorksheet();
    QApplication::setActiveWindow(worksheet_);
    QTRY_VERIFY(worksheet_->isActiveWindow());
    TypeOver("parEdit", "750");
    // Sent to the widget with the focus, the par box just typed in, so the shortcut has to work
    // from inside a box.
    QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    QTRY_VERIFY(!worksheet_->isVisible());
    QVERIFY(calculator_->isVisible());
    QFile saved(WorksheetPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The newline in front makes par a whole line of its own, so a longer key that ends in "par"
    // does not match.
    QVERIFY(saved.readAll().contains("\npar=750\n"));
    // Opened again, it is as it was left.
    OpenWorksheet();
    QCOMPARE(Box("parEdit")->text(), QString("750"));
  }

  // F1 opens the worksheet's own instructions; the calculator's stay as they are.
  void helpOpensTheWorksheetsInstructions() {
    OpenCalculator();
    OpenWorksheet();
    QApplication::setActiveWindow(worksheet_);
    QTRY_VERIFY(worksheet_->isActiveWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    HelpWindow* help = nullptr;
    // QTRY_VERIFY evaluates its expression again until it holds, so the search runs afresh each
    // time and finds a window that appears late. Hidden help windows are passed over.
    QTRY_VERIFY([&help] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<HelpWindow*>(window); found && found->isVisible()) help = found;
      }
      return help != nullptr;
    }());
    QCOMPARE(help->windowTitle(), QString("Bond Worksheet  Help"));
    QCOMPARE(help->findChild<QPlainTextEdit*>("instructions")->toPlainText(), WorksheetHelpText());
    help->close();
  }

  // On each screen and scale ctest runs this at: the whole window on the screen's available area.
  void fitsTheScreen() {
    OpenCalculator();
    OpenWorksheet();
    // The available area leaves out panels and docks, and frameGeometry takes in the title bar and
    // borders, so the window must fit with its decorations.
    const QRect available = worksheet_->screen()->availableGeometry();
    QVERIFY2(available.contains(worksheet_->frameGeometry()),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(worksheet_->frameGeometry().width())
                            .arg(worksheet_->frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
  }
};

// Widgets need a QApplication, which this main creates before the tests run.
QTEST_MAIN(WorksheetWindowTest)
#include "WorksheetWindowTest.moc"
