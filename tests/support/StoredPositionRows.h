// SPDX-License-Identifier: MIT
#pragma once

#include <limits>

namespace parvion {

// Stands for the coordinate that puts the whole frame against the screen's right or bottom edge.
inline constexpr int FarEdge = -1;

// A stored window position and where the window opens on one 1280 x 1024 screen, its frame 424 wide.
// The rows hold whether the title and menu bar take the frame's top 20 pixels (a bare X server) or 50.
struct StoredPositionRow {
  const char* name;
  int storedLeft;
  int storedTop;
  int placedLeft;  // or FarEdge
  int placedTop;   // or FarEdge
};

inline constexpr int LargestCoordinate = std::numeric_limits<int>::max();
inline constexpr int SmallestCoordinate = std::numeric_limits<int>::min();

inline constexpr StoredPositionRow StoredPositionRows[] = {
    {"on screen: kept", 200, 300, 200, 300},
    {"near the top left corner: kept", 10, 10, 10, 10},
    {"body below the bottom, header on: kept", 100, 970, 100, 970},
    {"one pixel off the left edge", -1, 100, 0, 100},
    {"off the left edge", -30, 300, 0, 300},
    {"off the right edge", 1000, 100, FarEdge, 100},
    {"mostly off the right edge", 1200, 300, FarEdge, 300},
    {"title just above the top edge", 100, -5, 100, 0},
    {"title above the top edge", 200, -10, 200, 0},
    {"menu below the bottom edge", 200, 1010, 200, FarEdge},
    {"far off below right", 5000, 5000, FarEdge, FarEdge},
    {"far off above left", -5000, -5000, 0, 0},
    {"past 16-bit coordinates", 32768, 32768, FarEdge, FarEdge},
    {"largest 32-bit", LargestCoordinate, LargestCoordinate, FarEdge, FarEdge},
    {"smallest 32-bit", SmallestCoordinate, SmallestCoordinate, 0, 0},
    {"both limits", SmallestCoordinate, LargestCoordinate, 0, FarEdge},
};

}  // namespace parvion
