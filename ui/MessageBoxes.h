// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

// The program's message boxes. A message can quote a file: shown as it is, it never turns into
// markup, links or images; the detail, where there is one, is behind the box's Show Details button.
// A box of a window not yet on screen has no owner: as the owner of a box the window would be made a
// native window before it is placed, and a window manager would then put it a frame's width off.
// Unanswered (the program told to end while or before it opened, as at a logout), the box leaves its
// message on standard error, where the session's log keeps it. The owner takes the keyboard back
// after, which no window manager may be there to give it.
void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
                    const QString& detail = {});

// The application's display of a failure: titled with the application, ending in a full stop; the
// file and the step that failed under "Show Details...", where the user can act on them.
void ShowFailure(QWidget* owner, const std::string& message, const std::string& detail);
