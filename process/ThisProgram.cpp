// SPDX-License-Identifier: MIT
#include "ThisProgram.h"

#include <signal.h>
#include <sys/auxv.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace parvion {

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string ExecutablePath() {
  const auto* started = std::bit_cast<const char*>(::getauxval(AT_EXECFN));
  if (started == nullptr) return {};
  // A relative start is read from the working folder; a link leads to the program file itself. A
  // program file replaced while it runs (an upgrade) keeps its name.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(started, error);
  if (!error) path = std::filesystem::weakly_canonical(path, error);
  return error ? std::string() : path.string();
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

SettingsLocation ThisProgramsSettingsLocation() {
  return ChooseSettingsLocation(ExecutablePath(), Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

}  // namespace parvion
