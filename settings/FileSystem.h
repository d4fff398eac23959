// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "FileDescriptor.h"

namespace parvion {

// A step that failed: the system's error number, and what was being done to which file.
struct FileError {
  int Error = 0;
  std::string Detail;
};
using FileResult = std::optional<FileError>;

// Reads up to `limit` bytes from the current offset of an open file: 0, or the system's error.
int ReadStart(int fd, std::size_t limit, std::string& bytes);

// The first `limit` bytes of the regular file at `path`; `bytes` stays empty when nothing is there.
// Anything else there (a FIFO, a socket, a device, a folder) fails as EACCES, without waiting.
FileResult ReadFileStart(const std::string& path, std::size_t limit, std::optional<std::string>& bytes);

// The name that holds the file `path` names, links followed; a dangling link names the file it would create.
FileResult FollowLinks(const std::string& path, std::string& target);

// The regular file at `path` (no link), open for reading and writing and locked against other
// processes' saves; `file` stays closed when nothing is there. The lock is waited for a few seconds
// at most, then fails as EACCES.
FileResult OpenLocked(const std::string& path, FileDescriptor& file);

// Makes `to` a copy of the whole of the open file `from`, replacing what it held. Here as in
// ReplaceFile, the new files that saves which died left beside `to` are cleared away first.
FileResult CopyFile(int from, const std::string& to);

// Gives the file at `path` new contents. `old` is the file from OpenLocked, or closed where there is
// none, kept locked until the new contents are in place and flushed. A new file takes the old one's
// owner, group, attributes and mode, then its place in one rename; where it cannot take them, the
// file has other hard links, or the folder may not be written or renamed in, the old file is
// written in place. `beforeChange` runs before the old file changes: for a new file once the new
// contents are written to it, so that a save that fails (a full disk) does nothing at all; in
// place, before the new length is reserved. When it fails, nothing changes.
FileResult ReplaceFile(const std::string& path, FileDescriptor old, const std::string& contents,
                       const std::function<FileResult()>& beforeChange);

}  // namespace parvion
