// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "SettingsLocation.h"

namespace parvion {

// The running program's file, as the file system names it (its bytes, whatever their encoding),
// links followed: the path the system started it by, which it passes to every program, so that no
// /proc is needed. Always absolute, or empty when the system tells nothing. Asked at start-up,
// before anything changes the working folder that a relative start is read from.
std::string ExecutablePath();

// A file-size limit then fails a save as a full disk does, instead of ending the program
// part-way through the write. The program calls it once at start-up.
void IgnoreFileSizeSignal();

// Where this process's user keeps the running program's settings, from XDG_CONFIG_HOME and HOME.
SettingsLocation ThisProgramsSettingsLocation();

}  // namespace parvion
