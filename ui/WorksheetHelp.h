// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The bond worksheet's instructions, shown by its Help command in a help window of the calculator's
// design: the calculator's own instructions stay as they are.
QString WorksheetHelpText();
