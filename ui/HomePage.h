// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The maker's addresses, named in the menu command and in the help text.
inline constexpr char HomePage[] = "https://www.wemlo.example/";
inline constexpr char SupportEmail[] = "support@wemlo.example";

// Opens the address in the desktop's web browser; unopened runs where none could open it.
void OpenInBrowser(const QString& address, QObject* owner, const std::function<void()>& unopened);
