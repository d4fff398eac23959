// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window goes whose frame, frameSize big, was asked to sit at position, when the top
// headerHeight pixels of the frame hold its title and menu bar. The position is kept while that
// header lies wholly on the screens' available areas; otherwise the window moves the least distance
// that brings its whole frame onto the nearest area (its top-left corner onto the area's, where the
// frame is the larger). Computed without overflow for any position.
QPoint ReachablePosition(QPoint position, QSize frameSize, int headerHeight,
                         const QList<QRect>& availableAreas);
