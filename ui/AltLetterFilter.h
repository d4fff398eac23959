// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// Keeps Alt with a letter from typing into the box it watches: Alt and a letter run a menu command
// (the menu bar takes its own letters before the box sees them), or nothing at all. Ctrl+Alt, which
// some keyboards send for AltGr, still types.
class AltLetterFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
