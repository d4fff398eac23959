// SPDX-License-Identifier: MIT
#include "BoxAccessible.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// The line edit's fixed space between its frame and its text.
constexpr int TextMargin = 2;

}  // namespace

// The role is editable text even for a read-only box; state() and interface_cast() tell the two
// apart.
BoxAccessible::BoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

// Qt asks a factory with each class name up the object's inheritance chain, so a subclass of
// QLineEdit is refused under its own name and accepted once the chain reaches QLineEdit.
QAccessibleInterface* BoxAccessible::Create(const QString& className, QObject* object) {
  auto* box = qobject_cast<QLineEdit*>(object);
  if (className != QLatin1String("QLineEdit") || box == nullptr) return nullptr;
  return new BoxAccessible(box);
}

// The cast needs no check because the constructor takes nothing but a QLineEdit.
QLineEdit* BoxAccessible::Box() const { return static_cast<QLineEdit*>(widget()); }

QAccessible::State BoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // Read from the box on each call, so a box that turns read-only later is reported as such.
  state.readOnly = Box()->isReadOnly();
  state.editable = !Box()->isReadOnly();
  state.selectableText = true;
  return state;
}

QString BoxAccessible::text(QAccessible::Text which) const {
  if (which == QAccessible::Value) return Box()->text();
  return QAccessibleWidget::text(which);
}

void BoxAccessible::setText(QAccessible::Text which, const QString& text) {
  if (which != QAccessible::Value) {
    QAccessibleWidget::setText(which, text);
  } else if (!Box()->isReadOnly()) {
    // QLineEdit::setText writes to a read-only box too, so the check above is what keeps a reader
    // from changing one.
    Box()->setText(text);
  }
}

void* BoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result is a void pointer, so each cast must first pick the base class asked for; a bare
  // this could point at the wrong part of the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface && !Box()->isReadOnly())
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

void BoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // A line edit has at most one selection, so index 0 is the only valid one; without a selection
  // both offsets stay 0.
  if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
  *startOffset = Box()->selectionStart();
  *endOffset = Box()->selectionEnd();
}

int BoxAccessible::selectionCount() const { return Box()->hasSelectedText() ? 1 : 0; }

// Replaces the current selection, as the box cannot hold a second.
void BoxAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void BoxAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Box()->deselect();
}

void BoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The box wants a start and a length: offsets 2 and 5 select 3 characters from 2.
  if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
}

int BoxAccessible::cursorPosition() const { return Box()->cursorPosition(); }

void BoxAccessible::setCursorPosition(int position) { Box()->setCursorPosition(position); }

QString BoxAccessible::text(int startOffset, int endOffset) const {
  // Offsets 3 and 2 would give a length of -1, which mid takes as the whole rest of the text.
  if (startOffset > endOffset) return {};
  return Box()->text().mid(startOffset, endOffset - startOffset);
}

// An offset of -1 stands for the end of the text, and -2 for the cursor.
QString BoxAccessible::Item(int offset, QAccessible::TextBoundaryType boundaryType, ItemPlace place,
                            int* startOffset, int* endOffset) const {
  // Both markers become real offsets before the lookup: in 1000 with the cursor behind the last
  // digit, -2 and -1 both give 4.
  if (offset == -2) offset = cursorPosition();
  if (offset == -1) offset = characterCount();
  const TextItem item = LineTextItem(Box()->text(), offset, boundaryType, place);
  *startOffset = item.start;
  *endOffset = item.end;
  return item.text;
}

QString BoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
  return Item(offset, boundaryType, ItemPlace::Before, startOffset, endOffset);
}

QString BoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                    int* endOffset) const {
  return Item(offset, boundaryType, ItemPlace::At, startOffset, endOffset);
}

QString BoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
  return Item(offset, boundaryType, ItemPlace::After, startOffset, endOffset);
}

int BoxAccessible::characterCount() const { return static_cast<int>(Box()->text().size()); }

// The x of a character's left edge in the box's own coordinates, from the width of the text before
// it. Given characterCount(), it yields the right edge of the last character.
int BoxAccessible::CharacterLeft(int offset) const {
  return Box()->contentsRect().left() + TextMargin +
         Box()->fontMetrics().horizontalAdvance(Box()->text().left(offset));
}

QRect BoxAccessible::characterRect(int offset) const {
  if (offset < 0 || offset >= characterCount()) return {};
  const QRect line = Box()->contentsRect();
  const int left = CharacterLeft(offset);
  // The width is the distance to the next character's left edge, so neighbouring rectangles meet
  // without a gap.
  const QRect character(left, line.top(), CharacterLeft(offset + 1) - left, line.height());
  return QRect(Box()->mapToGlobal(character.topLeft()), character.size());
}

int BoxAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Box()->mapFromGlobal(point);
  for (int offset = 0; offset < characterCount(); ++offset) {
    // The first character whose right edge lies beyond the point is the hit. With left edges at
    // 10, 18 and 26, x = 18 gives offset 1 and x = 9 gives -1; the height of the point plays no
    // part.
    if (local.x() < CharacterLeft(offset + 1)) return local.x() < CharacterLeft(0) ? -1 : offset;
  }
  return -1;
}

// The box shows the start of its text; a reader asking for a part further on gets the cursor there.
void BoxAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
  Box()->setCursorPosition(std::clamp(startIndex, 0, characterCount()));
}

// The box has no text attributes: its whole text is one run of none. A run of no characters at each
// offset, as the toolkit's line edit answers, has a screen reader join the runs and drop the last
// character: 1000 read as 100.
QString BoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // The offset just behind the last character counts as inside, since the cursor can stand there:
  // 1000 answers 0 to 4 for each offset from 0 to 4.
  const bool inText = offset >= 0 && offset <= characterCount();
  *startOffset = inText ? 0 : -1;
  *endOffset = inText ? characterCount() : -1;
  return {};
}

// Each change goes through the box's text, so the box tells its handler as it does for typing.
void BoxAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void BoxAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void BoxAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  const int length = characterCount();
  // A read-only box or a range outside the text leaves everything untouched. Start and end may
  // both equal the length, which lets insertText append.
  if (Box()->isReadOnly() || startOffset < 0 || startOffset > endOffset || endOffset > length) return;
  // The edit is made on a copy and set as a whole: 12.5 with 3 to 4 replaced by 75 becomes 12.75.
  // Setting the text also clears the selection and moves the cursor to the end.
  Box()->setText(Box()->text().replace(startOffset, endOffset - startOffset, text));
}
