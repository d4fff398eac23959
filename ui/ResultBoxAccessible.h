// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

class QLineEdit;

// A read-only box as assistive technology should meet it: text to read and select, read only and
// not editable. The toolkit's own line edit reports every box editable, a read-only one as well.
class ResultBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ResultBoxAccessible(QLineEdit* box);

  // For QAccessible::installFactory: read-only line edits get this interface.
  static QAccessibleInterface* Create(const QString& className, QObject* object);

  QAccessible::State state() const override;
  QString text(QAccessible::Text which) const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  QLineEdit* Box() const;
  // Where the character at offset starts, in the box's coordinates.
  int CharacterLeft(int offset) const;
};
