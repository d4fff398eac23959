// SPDX-License-Identifier: MIT
#pragma once

class QFont;
class QLineEdit;

// Gives the box the largest whole-pixel size of `designed`, down from the designed size, at which its
// whole text shows without scrolling: a figure cut at the box's edge would read ten or a thousand
// times too small, with nothing to tell it.
void FitFontToText(QLineEdit& box, const QFont& designed);
