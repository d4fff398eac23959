// SPDX-License-Identifier: MIT
#include <QTest>

#include "LineTextItems.h"

// A box's text in the pieces a screen reader asks for, at every kind of boundary; a query at the end
// of the text is answered as any other.
class LineTextItemsTest : public QObject {
  Q_OBJECT

 private slots:
  // Boundary and place travel as int columns, and itemsOfALine casts them back to their enums.
  // Start and end are offsets into the line, end exclusive: "Date" in "Enter Date" is 6 to 10.
  void itemsOfALine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int before = static_cast<int>(ItemPlace::Before);
    const int at = static_cast<int>(ItemPlace::At);
    const int after = static_cast<int>(ItemPlace::After);
    const QString date = "Enter Date";
    QTest::newRow("sentence at the end: the whole line")
        << "1000" << 4 << int{QAccessible::SentenceBoundary} << at << "1000" << 0 << 4;
    QTest::newRow("paragraph inside")
        << "1000" << 1 << int{QAccessible::ParagraphBoundary} << at << "1000" << 0 << 4;
    // The line is the whole text and has no neighbour: the piece before is empty at the start, 0
    // to 0, and the piece after, in the next row, is empty at the end, 4 to 4.
    QTest::newRow("no line before") << "1000" << 2 << int{QAccessible::LineBoundary} << before << "" << 0
                                    << 0;
    QTest::newRow("no sentence after")
        << "1000" << 4 << int{QAccessible::SentenceBoundary} << after << "" << 4 << 4;
    QTest::newRow("word at the end: the last")
        << date << 10 << int{QAccessible::WordBoundary} << at << "Date" << 6 << 10;
    QTest::newRow("the space between words")
        << date << 5 << int{QAccessible::WordBoundary} << at << " " << 5 << 6;
    // A space is a piece of its own, so stepping back from offset 7, inside "Date", gives the
    // space at 5 and not "Enter".
    QTest::newRow("word before") << date << 7 << int{QAccessible::WordBoundary} << before << " " << 5 << 6;
    QTest::newRow("word after") << date << 0 << int{QAccessible::WordBoundary} << after << " " << 5 << 6;
    // Offset 8 is in range but no character stands there, so the piece is empty at 8 to 8. A word
    // query at the end takes the last word instead.
    QTest::newRow("no character at the end")
        << "8/1/2030" << 8 << int{QAccessible::CharBoundary} << at << "" << 8 << 8;
    QTest::newRow("character before the end")
        << "8/1/2030" << 8 << int{QAccessible::CharBoundary} << before << "0" << 7 << 8;
    QTest::newRow("character after") << "8/1/2030" << 0 << int{QAccessible::CharBoundary} << after << "/" << 1
                                     << 2;
    // cc 81 is the combining acute accent in UTF-8: two QChars make one character here, so the end
    // is 2.
    QTest::newRow("a letter and its accent, one character")
        << QString::fromUtf8("e\xcc\x81") << 0 << int{QAccessible::CharBoundary} << at
        << QString::fromUtf8("e\xcc\x81") << 0 << 2;
    QTest::newRow("empty text") << "" << 0 << int{QAccessible::SentenceBoundary} << at << "" << 0 << 0;
    // An offset outside 0 to the length gives -1 and -1, which tells it from an empty piece at a
    // valid offset, such as 0 to 0 in the empty text.
    QTest::newRow("past the end") << "1000" << 5 << int{QAccessible::WordBoundary} << at << "" << -1 << -1;
    QTest::newRow("before the start")
        << "1000" << -3 << int{QAccessible::LineBoundary} << at << "" << -1 << -1;
  }

  void itemsOfALine() {
    QFETCH(QString, line);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(int, place);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    const TextItem item = LineTextItem(line, offset, static_cast<QAccessible::TextBoundaryType>(boundary),
                                       static_cast<ItemPlace>(place));
    QCOMPARE(item.text, text);
    QCOMPARE(item.start, start);
    QCOMPARE(item.end, end);
  }
};

QTEST_GUILESS_MAIN(LineTextItemsTest)
#include "LineTextItemsTest.moc"
