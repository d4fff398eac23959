// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace parvion {

// Where a user's settings are kept. A copy of the program in a folder of the user's own (a portable
// copy, an install under ~/.local) keeps them beside itself; an installed copy in the user's config
// folder, starting from a site default beside the program while the user has no file yet.
struct SettingsLocation {
  std::string Path;          // read at start and written by every save
  std::string SiteDefaults;  // read instead while Path holds no file, never written; empty for none
  std::string Folder;        // made (mode 0700) before a save when missing; empty where none is
};

// The location for the program at `executablePath`, for this process's user: beside the program when a
// settings file there may be written by the user, or when the program's folder is the user's own and
// holds no other user's settings file, outside the system's program folders; otherwise
// "<config home>/parvion/parvion.fig", the config home being `configHome` when it is absolute, else
// "<home>/.config". With no home either, beside the program.
SettingsLocation ChooseSettingsLocation(const std::string& executablePath,
                                        const std::optional<std::string>& configHome,
                                        const std::optional<std::string>& home);

// The location for the running program, from XDG_CONFIG_HOME and HOME.
SettingsLocation ThisProgramsSettingsLocation();

// The file a start reads: the user's own where there is one, else the site's default, if any.
std::string PathToRead(const SettingsLocation& location);

// Makes the location's folder, and the missing folders above it, each mode 0700, as the config folder
// convention asks. A folder that cannot be made fails the save that follows, which names the file.
void MakeSettingsFolder(const SettingsLocation& location);

}  // namespace parvion
