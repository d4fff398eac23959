// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

// The desktop's style, except that a menu bar item chosen without its menu open (Alt alone, then the
// arrow keys) is drawn highlighted as an open menu's item is. Fusion, the toolkit's own style and
// the one used where the desktop names none, highlights an item only while its menu is open, which
// leaves keyboard mode with nothing to show where the keys went.
class MenuBarStyle : public QProxyStyle {
  Q_OBJECT

 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};
