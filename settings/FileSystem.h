#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace parvion {

// The text of a symbolic link, as the file system's bytes; nullopt (errno set) when unreadable.
std::optional<std::string> ReadLink(const std::string& path);

// Reads up to `limit` bytes from the current offset of an open file: 0, or the system's error.
int ReadStart(int fd, std::size_t limit, std::string& bytes);

struct FileStart {
  std::optional<std::string> Bytes;  // none when nothing exists at the path
  std::optional<std::string> Failure;
};

// The first `limit` bytes of the regular file at `path`, all of it when shorter. Anything else
// there (a FIFO, a socket, a device, a folder) is "File access denied", found without waiting.
FileStart ReadFileStart(const std::string& path, std::size_t limit);

// Gives the file at `path` the new contents and keeps its identity. A symbolic link is followed to
// the file it names, which a dangling link creates. The contents go to a temporary file beside the
// file, which then replaces it in one rename, so a failed save leaves the old file as it was; the
// folder is flushed after the rename. The file's permission decides, as if it were opened for
// writing; where a renamed copy could not keep its owner, group, attributes or other hard links,
// or no temporary file may be made beside it, the file is written in place. `isDamaged` is given
// the old file (open for reading and writing, at offset 0); when it says so, the old file is kept
// as "<file>.bad" first, replacing an older one, and without that copy nothing is replaced.
// Temporary files that dead runs left beside the file are removed; those of a save still in
// progress are not.
std::optional<std::string> ReplaceFile(const std::string& path, const std::string& contents,
                                       const std::function<bool(int fd)>& isDamaged);

}  // namespace parvion
