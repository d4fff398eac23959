// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "FileSystem.h"

namespace parvion {

// Where a user's settings are kept. A copy of the program in a folder of the user's own (a portable
// copy, an install under ~/.local) keeps them beside itself; an installed copy in the user's config
// folder, starting from a site default beside the program while the user has no file yet.
struct SettingsLocation {
  std::string Path;          // read at start and written by every save; empty where none can be
  std::string SiteDefaults;  // read instead while Path holds no file, never written; empty for none
  std::string Folder;        // made (mode 0700) before a save when missing; empty where none is
};

// The executable's path with its extension replaced by ".fig" (appended when it has none); empty
// for an empty path.
std::string SettingsPathFor(const std::string& executablePath);

// The location for the program at `executablePath` (empty when unknown), for this process's user.
// A program in one of the system's program folders (under /usr, /opt, /snap, /bin or /sbin) never
// keeps them beside itself, whoever runs it. Elsewhere, beside the program when a settings file
// there may be written by the user, or when the program's folder is the user's own and holds no
// other user's settings file. Otherwise "<config home>/parvion/parvion.fig", the config home being
// `configHome` when it is absolute, else "<home>/.config"; with no home either, nowhere.
SettingsLocation ChooseSettingsLocation(const std::string& executablePath,
                                        const std::optional<std::string>& configHome,
                                        const std::optional<std::string>& home);

// The file a start reads: the user's own where there is one, else the site's default, if any;
// empty for none.
std::string PathToRead(const SettingsLocation& location);

// Readies the location for a save: makes its folder, and the missing folders above it, each mode
// 0700 as the config folder convention asks. Fails, naming the folder, where one cannot be made,
// and where the location has nowhere to save.
FileResult MakeSettingsFolder(const SettingsLocation& location);

}  // namespace parvion
