// SPDX-License-Identifier: MIT
#pragma once

#include <QPalette>

// A dark desktop's palette, in the colours of GNOME's dark theme: light text on dark grounds.
inline QPalette DarkPalette() {
  const QColor ground(0x35, 0x35, 0x35);
  const QColor field(0x2D, 0x2D, 0x2D);
  const QColor text(0xEE, 0xEE, 0xEC);
  // The arguments go by position: window text, button, light, dark, mid, text, bright text, base,
  // window. Base comes before window, so swapping the last two would exchange field and ground.
  QPalette palette(text, ground, ground.lighter(150), ground.darker(150), ground.darker(120), text, Qt::white,
                   field, ground);
  palette.setColor(QPalette::AlternateBase, ground);
  palette.setColor(QPalette::ToolTipBase, field);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(0x91, 0x91, 0x91));
  palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
  // Keep this after the calls above: setColor without a group writes all groups, so setting these
  // roles that way later would undo the dimming.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(0x91, 0x91, 0x91));
  return palette;
}
