// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QString>

// A piece of a box's text as assistive technology asks for it: its text and where it starts and ends.
// Start and end are -1 for an offset outside the text.
struct TextItem {
  QString text;
  int start = -1;
  int end = -1;
};

enum class ItemPlace { Before, At, After };

// The item of one line of text before, at or after an offset: a character (a grapheme), a word (as
// Unicode words go, the spaces and signs between words each an item of their own), or for a
// sentence, a paragraph or a line the whole text, which is one of each. A caret at the end of the
// text stands in the last word and line; past the first or last item there is an empty one, at the
// start or the end. Every answer takes one walk along the text.
TextItem LineTextItem(const QString& line, int offset, QAccessible::TextBoundaryType boundary,
                      ItemPlace place);
