// SPDX-License-Identifier: MIT
#include "SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace parvion {

namespace {

namespace fs = std::filesystem;

// Folders that package managers and system-wide installs put programs into: settings written there
// would outlive the package and become every user's site default, and root may write them all.
bool IsSystemProgramFolder(const fs::path& folder) {
  constexpr std::array<std::string_view, 6> systemRoots = {"/usr/", "/opt/", "/snap/",
                                                           "/app/", "/bin/", "/sbin/"};
  // Normalizing is textual, so "/opt/a/../b" becomes "/opt/b" but links are not resolved. The
  // added slash lets "/usr" itself match "/usr/", while "/usrlocal" does not.
  const std::string name = folder.lexically_normal().string() + "/";
  for (const std::string_view root : systemRoots) {
    if (name.starts_with(root)) return true;
  }
  return false;
}

}  // namespace

std::string SettingsPathFor(const std::string& executablePath) {
  if (executablePath.empty()) return {};
  // Only the last extension is replaced: "/home/u/calc" gives "/home/u/calc.fig", but "calc-1.2"
  // gives "calc-1.fig".
  return fs::path(executablePath).replace_extension(".fig").string();
}

// Prefers the file beside the program, then one under the user's config folder; in the second case
// a readable file beside the program serves as the site's default.
SettingsLocation ChooseSettingsLocation(const std::string& executablePath,
                                        const std::optional<std::string>& configHome,
                                        const std::optional<std::string>& home) {
  const std::string beside = SettingsPathFor(executablePath);
  const fs::path programFolder = fs::path(executablePath).parent_path();
  struct stat file {};
  const bool fileBeside = !beside.empty() && ::stat(beside.c_str(), &file) == 0;
  if (!beside.empty() && !IsSystemProgramFolder(programFolder)) {
    if (fileBeside && ::access(beside.c_str(), W_OK) == 0) return {beside, {}, {}};
    struct stat folder {};
    const bool ownFolder = ::stat(programFolder.c_str(), &folder) == 0 && folder.st_uid == ::geteuid();
    // In the user's own folder the file may still be missing, but one that belongs to someone else
    // is left as a default. The owner in `file` is looked at only when stat filled it.
    if (ownFolder && (!fileBeside || file.st_uid == ::geteuid())) return {beside, {}, {}};
  }

  const std::string siteDefaults = fileBeside && ::access(beside.c_str(), R_OK) == 0 ? beside : "";
  // A relative config home is to be ignored, as the convention says.
  fs::path config;
  if (configHome && fs::path(*configHome).is_absolute()) {
    config = *configHome;
  } else if (home && fs::path(*home).is_absolute()) {
    config = fs::path(*home) / ".config";
  } else {
    // With no Path, loads can still use the site's default, while MakeSettingsFolder fails with
    // EINVAL.
    return {{}, siteDefaults, {}};
  }
  const fs::path settingsFolder = config / "parvion";
  return {(settingsFolder / "parvion.fig").string(), siteDefaults, settingsFolder.string()};
}

std::string PathToRead(const SettingsLocation& location) {
  std::error_code noFile;
  // The error code keeps exists from throwing: a path that cannot be examined counts as missing.
  const bool ownFile = !location.Path.empty() && fs::exists(location.Path, noFile);
  // With neither file there, this is the user's path, perhaps empty, which ReadSettings takes as
  // nothing to read.
  return ownFile || location.SiteDefaults.empty() ? location.Path : location.SiteDefaults;
}

FileResult MakeSettingsFolder(const SettingsLocation& location) {
  if (location.Path.empty()) {
    return FileError{EINVAL,
                     "Saving the settings: neither XDG_CONFIG_HOME nor HOME names a folder to keep them in"};
  }
  fs::path folder;
  // Parents come first: "/home/u/.config/parvion" is made as "/", "/home" and so on. An empty
  // Folder, as for a file beside the program, makes nothing.
  for (const fs::path& step : fs::path(location.Folder)) {
    folder /= step;
    // An existing folder keeps its mode.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
      return Failed(errno, "Making the folder " + folder.string());
  }
  return std::nullopt;
}

}  // namespace parvion
