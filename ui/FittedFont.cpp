// SPDX-License-Identifier: MIT
#include "FittedFont.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace {

// The toolkit's fixed space between a line edit's contents and its text, on each side.
constexpr int HorizontalMargin = 2;
// The text cursor's width, which the line edit keeps room for after the text.
constexpr int CursorWidth = 1;

// The width the line edit gives its text, as it lays it out in the current style.
int TextRoom(const QLineEdit& box) {
  QStyleOptionFrame frame;
  frame.initFrom(&box);
  frame.rect = box.contentsRect();
  frame.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box) : 0;
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  if (box.isReadOnly()) frame.state |= QStyle::State_ReadOnly;
  const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
  return contents.marginsRemoved(box.textMargins()).width() - 2 * HorizontalMargin;
}

bool Fits(const QLineEdit& box, const QFont& font, int room) {
  const QFontMetricsF metrics(font, &box);
  const qreal bearings = std::max(0.0, -metrics.minLeftBearing()) + std::max(0.0, -metrics.minRightBearing());
  return std::round(metrics.horizontalAdvance(box.text())) + CursorWidth + bearings <= room;
}

}  // namespace

void FitFontToText(QLineEdit& box, const QFont& designed) {
  const int room = TextRoom(box);
  QFont font = designed;
  // Down to a single pixel if it must: a tiny figure still tells its digits to a magnifier.
  while (font.pixelSize() > 1 && !Fits(box, font, room)) font.setPixelSize(font.pixelSize() - 1);
  if (box.font() != font) box.setFont(font);
}
