// SPDX-License-Identifier: MIT
#include "WindowPlacement.h"

#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Decides whether a window's header can be seen and, if not, finds the closest place for its whole
// frame. The areas are subtracted from the header's rectangle, so a header lying across two
// adjoining screens counts as covered though neither holds it alone. ReachablePosition tries this
// first and only then measures the move to each area. Sums are made in qint64, where adding two
// int values cannot overflow.
bool CoveredBy(qint64 left, qint64 top, qint64 width, qint64 height, const QList<QRect>& areas) {
  // Past the coordinate range no screen can cover it, and no rectangle can hold it.
  constexpr qint64 largest = std::numeric_limits<int>::max();
  if (left + width > largest || top + height > largest) return false;
  QRegion uncovered(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                          static_cast<int>(height)));
  for (const QRect& area : areas) uncovered -= area;
  return uncovered.isEmpty();
}

// The start nearest to start that puts a span of length inside [areaStart, areaStart + areaLength).
qint64 NearestStart(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength) {
  // Also keeps the clamp's bounds in order; a lower bound above the upper is undefined.
  if (length >= areaLength) return areaStart;
  // A span of 400 starting at 1800 in an area from 0 to 1920 moves to 1520.
  return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QPoint ReachablePosition(QPoint position, QSize frameSize, int headerHeight,
                         const QList<QRect>& availableAreas) {
  const qint64 left = position.x();
  const qint64 top = position.y();
  // The header counts as at least one pixel high, since an empty rectangle would pass as covered
  // anywhere.
  if (availableAreas.isEmpty() ||
      CoveredBy(left, top, frameSize.width(), std::max(headerHeight, 1), availableAreas)) {
    return position;
  }
  QPoint nearest = position;
  double shortest = std::numeric_limits<double>::infinity();
  for (const QRect& area : availableAreas) {
    const qint64 x = NearestStart(left, frameSize.width(), area.left(), area.width());
    const qint64 y = NearestStart(top, frameSize.height(), area.top(), area.height());
    const double distance = std::hypot(static_cast<double>(x - left), static_cast<double>(y - top));
    // At equal distances the area listed first wins.
    if (distance < shortest) {
      shortest = distance;
      nearest = QPoint(static_cast<int>(x), static_cast<int>(y));
    }
  }
  return nearest;
}
