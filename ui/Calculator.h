// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class MainWindow;

// The calculator as a desktop runs it: the application-wide set-up, the main window and the help
// window, and the event loop; returns the program's exit status. `watch`, where given, sees the
// main window before it first shows (a measurement of the start-up watches its first paint).
int RunCalculator(int argc, char* argv[], const std::function<void(MainWindow&)>& watch = {});
