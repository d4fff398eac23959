// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FixedClock.h"
#include "SettingsFile.h"
#include "TemporaryFolder.h"

namespace parvion {

namespace fs = std::filesystem;

const std::string DefaultFile =
    "10\r\n10\r\n 1.00000000000000E+0003\r\n 5.25000000000000E+0000\r\n2\r\n8/1/2015\r\n "
    "4.68000000000000E+0000\r\n";

const SettingsRecord Defaults{10, 10, 1000, 5.25L, 2, "8/1/2015", 4.68L};

inline void WriteBytes(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted: what a save left behind.
inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a save reports: its failure, or "saved".
inline std::string Outcome(const SettingsWrite& written) { return written.Failure.value_or("saved"); }

// Each test gets a folder of its own, open to the unprivileged user some tests run as.
class SettingsFileTest : public testing::Test {
 protected:
  SettingsFileTest() {
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }

  void Put(const std::string& contents) const { WriteBytes(path_, contents); }
  std::string Get() const { return ReadBytes(path_); }

  TemporaryFolder temporary_;
  const fs::path folder_ = temporary_.Path();
  const std::string path_ = (folder_ / "parvion.fig").string();
  FixedClock clock_;
};

}  // namespace parvion
