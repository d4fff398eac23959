// SPDX-License-Identifier: MIT
#include "AltLetterFilter.h"

#include <QKeyEvent>

// Swallows a key press with Alt but not Ctrl whose text starts with a printable character, by
// returning true; other events go to the base class.
bool AltLetterFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
        !key->text().isEmpty() && key->text().front().isPrint())
      return true;
  }
  return QObject::eventFilter(watched, event);
}
