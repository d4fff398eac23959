// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

// A folder of this process's own for the files a fuzzer writes: in memory where the system has a
// file system there, since every save flushes to the disk and would slow a run a hundredfold.
inline std::filesystem::path ScratchFolder(const std::string& name) {
  const std::filesystem::path memory = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
  return base / (name + "-" + std::to_string(::getpid()));
}
