// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "FileDescriptor.h"
#include "FileSystem.h"

namespace parvion {

// The folder of the file at `path`: "." for a bare name.
std::string FolderOf(const std::string& path);

// Writes the whole of `data` at the file's offset: 0, or the system's error.
int WriteAll(int fd, std::string_view data);

// Flushes the file to the disk: 0, or the system's error.
int Flush(int fd);

// A new file in the folder of the file it is to become, removed unless it becomes it. Locked from
// its making to its end: a clean-up removes only what it can lock, so never a save's in progress.
class NewFile {
 public:
  explicit NewFile(std::string path);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  int Fd() const { return file_.Get(); }
  // Its path while it is made and not yet renamed; empty otherwise.
  const std::string& Name() const { return name_; }

  // Makes it, mode 0666: the umask applies, as to any file the user makes. The new files that saves
  // which died left beside the file are cleared away first.
  FileResult Create();

  // Takes the file's place in one rename, so that it holds either the old contents or the new, and
  // flushes the folder, so that the rename survives a power cut.
  FileResult Commit();

 private:
  std::string path_;
  std::string name_;  // empty until made, and once renamed
  FileDescriptor file_;
};

}  // namespace parvion
