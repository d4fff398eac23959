// SPDX-License-Identifier: MIT
// Prints the path of its own settings file once a byte arrives on its input, so that a test can
// start it from an unusual folder, under an unusual name, or replace it while it runs.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SettingsLocation.h"
#include "ThisProgram.h"

// Started by a test with /proc hidden, a sanitizer can read no options from the environment, and
// its leak check, which reads /proc, would end the probe as it exits: built with the sanitizers, the
// probe leaves the leak check out.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "detect_leaks=0";
}

int main() {
  char byte = 0;
  if (::read(STDIN_FILENO, &byte, 1) != 1) return 1;
  const std::string path = parvion::SettingsPathFor(parvion::ExecutablePath());
  return std::fwrite(path.data(), 1, path.size(), stdout) == path.size() ? 0 : 1;
}
