// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace parvion {

// A step that failed: the system's error number, and what was being done to which file.
struct FileError {
  int Error = 0;
  std::string Detail;
};
using FileResult = std::optional<FileError>;

// The step `step` failed with the system's error number `error`: its detail adds the system's words.
FileError Failed(int error, const std::string& step);

// The message of the I/O error code that means what the system's error number does, or "I/O error
// N" with the system's own number N where none does.
std::string IoMessage(int error);

// What a load and a save need to know of a file's format.
struct FileFormat {
  std::size_t ReadLimit = 0;  // only this many bytes from the start of a file ever matter
  // Whether the start of a file reads as its load reads it, without a failure: a save keeps a file
  // that does not beside it, as "<file>.bad", before it replaces it. Spaces after the contents of a
  // save must read as nothing (see SaveFile).
  bool (*ReadsCleanly)(std::string_view start) = nullptr;
};

// Symbolic links in a path are followed as the system follows them where fs.protected_symlinks is
// on, whether or not it is here: a link in a sticky folder that every user may write, only when it
// is this user's or the folder owner's, so that no other user can point a load or a save at a file
// of this user's. Otherwise the load or the save fails as EACCES, naming the link.

// The first ReadLimit bytes of the regular file at `path`; `bytes` stays empty when nothing is
// there. Anything else there (a FIFO, a socket, a device, a folder) fails as EACCES, without waiting.
FileResult LoadFile(const std::string& path, const FileFormat& format, std::optional<std::string>& bytes);

// Gives the file at `path` (a link: the file it names, or would create) new contents, locked
// against other processes' saves of it, which take turns; a lock another holds is waited for a few
// seconds at most, and a signal (the program told to end) ends the wait at once. A new file takes
// the old one's owner, group, attributes and mode, then its place in one rename, and the folder is
// flushed. Where it cannot take them, the file has other hard links, or the folder may not be
// written or renamed in, the old file is written in place once the room and the size limit allow
// it: the new contents padded with spaces over the old ones (as far as ReadLimit), then the file cut
// to their length, so that a process killed part-way leaves the old contents or the new. A save
// that fails changes nothing; a damaged old file (see FileFormat) is kept first, and where it cannot
// be, nothing changes.
FileResult SaveFile(const std::string& path, const std::string& contents, const FileFormat& format);

}  // namespace parvion
