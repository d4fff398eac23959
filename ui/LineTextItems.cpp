// SPDX-License-Identifier: MIT
#include "LineTextItems.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// Where each item starts, and the end of the text last.
QList<int> ItemBounds(const QString& line, QAccessible::TextBoundaryType boundary) {
  QList<int> bounds{0};
  if (boundary == QAccessible::CharBoundary || boundary == QAccessible::WordBoundary) {
    QTextBoundaryFinder finder(
        boundary == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme : QTextBoundaryFinder::Word,
        line);
    // Each step goes forward, and past the end it gives -1, which ends the walk.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
      bounds.push_back(static_cast<int>(next));
  }
  // A sentence, paragraph or line skips the walk and gets just 0 and the length. An empty line
  // keeps the lone 0, which makes no items.
  if (bounds.back() != line.size()) bounds.push_back(static_cast<int>(line.size()));
  return bounds;
}

}  // namespace

TextItem LineTextItem(const QString& line, int offset, QAccessible::TextBoundaryType boundary,
                      ItemPlace place) {
  const int length = static_cast<int>(line.size());
  // An offset equal to the length passes, since a caret can stand there.
  if (offset < 0 || offset > length) return {};
  const QList<int> bounds = ItemBounds(line, boundary);
  const auto items = static_cast<int>(bounds.size()) - 1;
  // The last bound not after the offset starts its item: "ab cd" by word has bounds 0, 2, 3, 5, so
  // offset 2 finds item 1, the space.
  auto item = static_cast<int>(std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin()) - 1;
  // At offset 5 the search gives 3, one past the last item, so a word steps back to "cd"; a
  // character stays past the end, and Before then gives "d".
  if (offset == length && boundary != QAccessible::CharBoundary) item = items - 1;
  item += place == ItemPlace::Before ? -1 : place == ItemPlace::After ? 1 : 0;
  if (item < 0) return {QString(), 0, 0};
  if (item >= items) return {QString(), length, length};
  return {line.mid(bounds[item], bounds[item + 1] - bounds[item]), bounds[item], bounds[item + 1]};
}
