// SPDX-License-Identifier: MIT
#include "WindowIcon.h"

#include <QDirIterator>

// Collects the pictures under :/icons into one icon, whatever their number.
QIcon WindowIcon() {
  QIcon icon;
  for (QDirIterator pictures(":/icons"); pictures.hasNext();) icon.addFile(pictures.next());
  return icon;
}
