#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A file of this process's own in the temporary folder (TMPDIR), gone before and after its use.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name)
      : path_((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".fig"))
                  .string()) {
    std::remove(path_.c_str());
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
