// SPDX-License-Identifier: MIT
#include "SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "SettingsFile.h"

namespace parvion {

namespace {

namespace fs = std::filesystem;

// Folders the system's package manager installs programs into: even where the user owns them (root
// does), settings written there would outlive the package and become every user's site default.
bool IsSystemProgramFolder(const fs::path& folder) {
  constexpr std::array<std::string_view, 3> systemRoots = {"/usr/", "/bin/", "/sbin/"};
  const std::string name = folder.lexically_normal().string() + "/";
  for (const std::string_view root : systemRoots) {
    if (name.starts_with(root)) return true;
  }
  return false;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

SettingsLocation ChooseSettingsLocation(const std::string& executablePath,
                                        const std::optional<std::string>& configHome,
                                        const std::optional<std::string>& home) {
  const std::string beside = SettingsPathFor(executablePath);
  struct stat file {};
  const bool fileBeside = !beside.empty() && ::stat(beside.c_str(), &file) == 0;
  if (fileBeside && ::access(beside.c_str(), W_OK) == 0) return {beside, {}, {}};

  const fs::path programFolder = fs::path(executablePath).parent_path();
  struct stat folder {};
  const bool ownFolder = !executablePath.empty() && ::stat(programFolder.c_str(), &folder) == 0 &&
                         folder.st_uid == ::geteuid() && !IsSystemProgramFolder(programFolder);
  if (ownFolder && (!fileBeside || file.st_uid == ::geteuid())) return {beside, {}, {}};

  // A relative config home is to be ignored, as the convention says.
  fs::path config;
  if (configHome && fs::path(*configHome).is_absolute()) {
    config = *configHome;
  } else if (home && fs::path(*home).is_absolute()) {
    config = fs::path(*home) / ".config";
  } else {
    return {beside, {}, {}};
  }
  const fs::path settingsFolder = config / "parvion";
  const bool siteDefaults = fileBeside && ::access(beside.c_str(), R_OK) == 0;
  return {(settingsFolder / "parvion.fig").string(), siteDefaults ? beside : std::string(),
          settingsFolder.string()};
}

SettingsLocation ThisProgramsSettingsLocation() {
  return ChooseSettingsLocation(ExecutablePath(), Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

std::string PathToRead(const SettingsLocation& location) {
  std::error_code noFile;
  const bool ownFile = fs::exists(location.Path, noFile);
  return ownFile || location.SiteDefaults.empty() ? location.Path : location.SiteDefaults;
}

void MakeSettingsFolder(const SettingsLocation& location) {
  if (location.Folder.empty()) return;
  fs::path folder;
  for (const fs::path& step : fs::path(location.Folder)) {
    folder /= step;
    // An existing folder keeps its mode; one that cannot be made is left to the save to report.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return;
  }
}

}  // namespace parvion
