// SPDX-License-Identifier: MIT
#pragma once

// The maker's addresses, named in the menu command and in the help text.
inline constexpr char HomePage[] = "https://www.wemlo.example/";
inline constexpr char SupportEmail[] = "support@wemlo.example";
