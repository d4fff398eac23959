// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The program's icon for its windows: pictures at the usual sizes, which the build draws from
// parvion.svg; a picture needs none of the toolkit's SVG support, which takes milliseconds to load.
QIcon WindowIcon();
