// SPDX-License-Identifier: MIT
#include "ResultBoxAccessible.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// The line edit's fixed space between its frame and its text.
constexpr int TextMargin = 2;

}  // namespace

// Presents a read-only QLineEdit to assistive technology as text to read and select. Create,
// called as an installed factory, picks the boxes that get this interface; clients then reach the
// text methods through interface_cast. Text, selection and cursor are read from the box at each
// call and no copy is kept, so the answers follow whatever the box holds now. Offsets are QString
// positions in that text, and the one selection a line edit can have carries index 0.
ResultBoxAccessible::ResultBoxAccessible(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

// Qt asks with the object's own class name first, then with those of its base classes; a null
// answer lets it go on looking. Whether the box is read only is checked just here, while state()
// reports it unconditionally.
QAccessibleInterface* ResultBoxAccessible::Create(const QString& className, QObject* object) {
  auto* box = qobject_cast<QLineEdit*>(object);
  if (className != QLatin1String("QLineEdit") || box == nullptr || !box->isReadOnly()) return nullptr;
  return new ResultBoxAccessible(box);
}

// The cast needs no check because the constructor accepts nothing but a QLineEdit.
QLineEdit* ResultBoxAccessible::Box() const { return static_cast<QLineEdit*>(widget()); }

QAccessible::State ResultBoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = true;
  state.selectableText = true;
  return state;
}

QString ResultBoxAccessible::text(QAccessible::Text which) const {
  if (which == QAccessible::Value) return Box()->text();
  return QAccessibleWidget::text(which);
}

void* ResultBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the conversion to void*: the text interface is a second base class
  // with an address of its own, and the caller casts the bare pointer straight back to it.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

void ResultBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // The offsets are already zeroed, so a caller gets an empty range rather than unset values.
  if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
  *startOffset = Box()->selectionStart();
  *endOffset = Box()->selectionEnd();
}

int ResultBoxAccessible::selectionCount() const { return Box()->hasSelectedText() ? 1 : 0; }

void ResultBoxAccessible::addSelection(int startOffset, int endOffset) {
  // With room for one selection, adding a range replaces the one there.
  setSelection(0, startOffset, endOffset);
}

void ResultBoxAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Box()->deselect();
}

void ResultBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The box takes a start and a length: offsets 2 to 5 become start 2, length 3.
  if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
}

int ResultBoxAccessible::cursorPosition() const { return Box()->cursorPosition(); }

void ResultBoxAccessible::setCursorPosition(int position) { Box()->setCursorPosition(position); }

QString ResultBoxAccessible::text(int startOffset, int endOffset) const {
  if (startOffset > endOffset) return {};
  // The end offset is excluded: 1 to 4 of "98.765" gives "8.7".
  return Box()->text().mid(startOffset, endOffset - startOffset);
}

int ResultBoxAccessible::characterCount() const { return static_cast<int>(Box()->text().size()); }

int ResultBoxAccessible::CharacterLeft(int offset) const {
  return Box()->contentsRect().left() + TextMargin +
         Box()->fontMetrics().horizontalAdvance(Box()->text().left(offset));
}

QRect ResultBoxAccessible::characterRect(int offset) const {
  if (offset < 0 || offset >= characterCount()) return {};
  const QRect line = Box()->contentsRect();
  const int left = CharacterLeft(offset);
  const QRect character(left, line.top(), CharacterLeft(offset + 1) - left, line.height());
  return QRect(Box()->mapToGlobal(character.topLeft()), character.size());
}

int ResultBoxAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Box()->mapFromGlobal(point);
  for (int offset = 0; offset < characterCount(); ++offset) {
    if (local.x() < CharacterLeft(offset + 1)) return local.x() < CharacterLeft(0) ? -1 : offset;
  }
  return -1;
}

// The box shows the start of its text; a reader asking for a part further on gets the cursor there.
void ResultBoxAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
  Box()->setCursorPosition(std::clamp(startIndex, 0, characterCount()));
}

QString ResultBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}
