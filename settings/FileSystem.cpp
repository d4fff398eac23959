// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

#include "FileDescriptor.h"
#include "NewFile.h"

namespace parvion {

namespace {

constexpr int MaxLinksFollowed = 40;  // as many as the system follows in one path
// Long enough for other copies' saves on a slow disk, short enough that a logout never waits on a
// lock another user or a stopped copy holds.
constexpr std::chrono::seconds LockWait{5};
constexpr timespec LockTryPause{0, 20'000'000};

// Gives `to` the extended attributes of `from`, access control lists among them.
bool CopyAttributes(int from, int to) {
  std::string names(XATTR_LIST_MAX, '\0');
  const ssize_t size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return errno == ENOTSUP;  // the file system keeps none
  std::string value(XATTR_SIZE_MAX, '\0');
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    const ssize_t length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
      return false;
  }
  return true;
}

// The old file's owner, group, attributes and mode for its replacement; the mode last, as a change
// of owner clears set-ID bits. False where they cannot be given (another user's file).
bool KeepIdentity(int old, const struct stat& status, int fd) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  // Changed only where they differ: some file systems keep no owners (ENOSYS, EOPNOTSUPP).
  if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
      ::fchown(fd, status.st_uid, status.st_gid) != 0 && errno != ENOSYS && errno != EOPNOTSUPP) {
    return false;
  }
  return CopyAttributes(old, fd) && ::fchmod(fd, status.st_mode & 07777) == 0;
}

// Written over, the old file stays the same file. A write that cannot complete is never started:
// not beyond the size limit, nor the free space (where writing over bytes can need new room too),
// and its room is reserved first. The new contents are padded with spaces over the old ones, as far
// as a load reads, and the file is cut to their length after: a process killed at any point leaves
// the old contents or the new (and spaces, which read as nothing). A power cut part-way can still
// leave the file partly written.
FileResult WriteInPlace(int fd, const std::string& path, const std::string& contents, off_t oldSize,
                        const FileFormat& format, const std::function<FileResult()>& beforeChange) {
  const std::string step = "Writing " + path;
  std::string padded = contents;
  padded.resize(std::max(contents.size(), std::min(static_cast<std::size_t>(oldSize), format.ReadLimit)),
                ' ');
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && padded.size() > limit.rlim_cur) return Failed(EFBIG, step);
  struct statvfs space {};
  if (::fstatvfs(fd, &space) == 0 && space.f_bavail * space.f_frsize < padded.size())
    return Failed(ENOSPC, step);
  if (FileResult failed = beforeChange()) return failed;
  // Reserved without lengthening the file, which a kill would leave longer; a file system that
  // reserves nothing ahead (EOPNOTSUPP) has had its free space checked above.
  if (RetryInterrupted(
          [&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(padded.size())); }) != 0 &&
      errno != EOPNOTSUPP) {
    return Failed(errno, step);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return Failed(errno, step);
  if (const int error = WriteAll(fd, padded); error != 0) return Failed(error, step);
  if (RetryInterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(contents.size())); }) != 0)
    return Failed(errno, step);
  // Flushed, so that a save reported as done survives a power cut.
  if (const int error = Flush(fd); error != 0) return Failed(error, step);
  return std::nullopt;
}

// Reads up to `limit` bytes from the current offset of an open file: 0, or the system's error.
int ReadStart(int fd, std::size_t limit, std::string& bytes) {
  bytes.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = RetryInterrupted([&] { return ::read(fd, bytes.data() + got, limit - got); });
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

// The name that holds the file `path` names, links followed (see FileSystem.h); a dangling link
// names the file it would create.
FileResult FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0) {
      return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, "Finding " + target));
    }
    if (!S_ISLNK(link.st_mode)) return std::nullopt;
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0) return Failed(errno, "Finding " + FolderOf(target));
    constexpr mode_t sharedByAll = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & sharedByAll) == sharedByAll && link.st_uid != ::geteuid() &&
        link.st_uid != folder.st_uid) {
      return FileError{EACCES, "Following the link " + target +
                                   ": it is another user's, in a folder every user may write"};
    }
    std::error_code error;
    const std::filesystem::path text = std::filesystem::read_symlink(target, error);
    if (error) return Failed(error.value(), "Following the link " + target);
    // A relative link is read from the link's own folder; an absolute one replaces the whole path.
    target = (std::filesystem::path(target).parent_path() / text).string();
  }
  return Failed(ELOOP, "Following the links from " + path);
}

// Every signal held back while it lives but during its pauses, so that one that comes while a lock
// is tried is met by the next pause, which it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &usual_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &usual_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // False when a signal came, whose handler has run.
  bool Pause(const timespec& pause) const { return ::ppoll(nullptr, 0, &pause, &usual_) == 0; }

 private:
  sigset_t usual_{};
};

// The regular file at `path` (no link), open for reading and writing and locked against other
// processes' saves; `file` stays closed when nothing is there. The lock is waited for a few seconds
// at most, or until a signal comes, then fails as EACCES.
FileResult OpenLocked(const std::string& path, FileDescriptor& file) {
  const std::string step = "Opening " + path + " for writing";
  const auto deadline = std::chrono::steady_clock::now() + LockWait;
  const SignalsHeld signals;
  bool signalled = false;
  while (!signalled && std::chrono::steady_clock::now() < deadline) {
    // Reading and writing: the system asks whether this user may change the file, as a plain write
    // would, and the old contents can be judged and copied.
    file = FileDescriptor(RetryInterrupted(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!file.IsOpen()) return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, step));
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.Get(), &opened) != 0) return Failed(errno, step);
    if (!S_ISREG(opened.st_mode)) return FileError{EACCES, step + ": not a regular file"};
    // Tried, never waited for: a lock that is never let go must not hold a close for ever. Where the
    // file system has no locks, the save goes on as if it were the only one.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      signalled = !signals.Pause(LockTryPause);
    } else if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
               named.st_ino == opened.st_ino) {
      return std::nullopt;  // still the file the path names, not one another save has replaced
    }
  }
  return FileError{EACCES,
                   step + (signalled ? ": another program holds it locked, and a signal ended the wait"
                                     : ": another program has held it locked for " +
                                           std::to_string(LockWait.count()) + " seconds")};
}

// Makes `to` a copy of the whole of the open file `from`, replacing what it held. Only the parts
// that hold data are written, so that a sparse file's holes stay holes (a damaged file of 300 MB of
// zeros takes no room). Here as in ReplaceFile, the new files that saves which died left beside
// `to` are cleared away first.
FileResult CopyFile(int from, const std::string& to) {
  NewFile copy(to);
  if (FileResult failed = copy.Create()) return failed;
  const std::string step = "Writing " + to;
  struct stat status {};
  if (::fstat(from, &status) != 0) return Failed(errno, step);
  for (off_t at = 0; (at = ::lseek(from, at, SEEK_DATA)) >= 0;) {
    const off_t hole = ::lseek(from, at, SEEK_HOLE);
    if (hole < 0 || ::lseek(copy.Fd(), at, SEEK_SET) != at) return Failed(errno, step);
    for (ssize_t n = 1; at < hole && n > 0;) {
      n = RetryInterrupted(
          [&] { return ::sendfile(copy.Fd(), from, &at, static_cast<std::size_t>(hole - at)); });
      if (n < 0) return Failed(errno, step);
    }
  }
  // ENXIO: no data after the last part copied.
  if (errno != ENXIO || ::ftruncate(copy.Fd(), status.st_size) != 0 ||
      ::fchmod(copy.Fd(), status.st_mode & 0666) != 0) {
    return Failed(errno, step);
  }
  return copy.Commit();
}

// Gives the file at `path` new contents. `old` is the file from OpenLocked, or closed where there is
// none, kept locked until the new contents are in place and flushed. `beforeChange` runs before the
// old file changes: for a new file once the new contents are written to it, so that a save that
// fails (a full disk) does nothing at all; in place, before the room is reserved. When it fails,
// nothing changes.
FileResult ReplaceFile(const std::string& path, FileDescriptor old, const std::string& contents,
                       const FileFormat& format, const std::function<FileResult()>& beforeChange) {
  struct stat status {};
  if (old.IsOpen() && ::fstat(old.Get(), &status) != 0) return Failed(errno, "Reading " + path);
  // A renamed copy would leave the file's other hard links holding the old contents.
  if (!old.IsOpen() || status.st_nlink == 1) {
    NewFile file(path);
    FileResult failed = file.Create();
    // Another user's file, or a group this user is not in, is written in place.
    if (!failed && (!old.IsOpen() || KeepIdentity(old.Get(), status, file.Fd()))) {
      if (const int error = WriteAll(file.Fd(), contents); error != 0) {
        return Failed(error, "Writing a new copy of " + path);
      }
      if (FileResult failedBefore = beforeChange()) return failedBefore;
      // The old file stays locked until the new one is in place and flushed: a save waiting for it
      // then finds it replaced and starts again on the new one.
      return file.Commit();
    }
    // A folder this user may not write still lets the file itself be written.
    if (failed && (!old.IsOpen() || (failed->Error != EACCES && failed->Error != EPERM))) return failed;
  }
  return WriteInPlace(old.Get(), path, contents, status.st_size, format, beforeChange);
}

}  // namespace

FileError Failed(int error, const std::string& step) {
  return {error, step + ": " + std::generic_category().message(error)};
}

std::string IoMessage(int error) {
  static const std::map<int, const char*> messages = {
      {ENOENT, "File not found"},      {ENOTDIR, "Invalid filename"},  {ENAMETOOLONG, "Invalid filename"},
      {EINVAL, "Invalid filename"},    {ELOOP, "Invalid filename"},    {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"}, {EPERM, "File access denied"},
      {EISDIR, "File access denied"},  {EROFS, "File access denied"},  {ETXTBSY, "File access denied"},
      {ENXIO, "File access denied"},  // a socket, or a device with no driver
      {ENOSPC, "Disk full"},           {EDQUOT, "Disk full"},          {EFBIG, "Disk full"}};
  const auto known = messages.find(error);
  return known != messages.end() ? known->second : "I/O error " + std::to_string(error);
}

FileResult LoadFile(const std::string& path, const FileFormat& format, std::optional<std::string>& bytes) {
  std::string target;
  if (FileResult failed = FollowLinks(path, target)) return failed;
  const std::string step = "Reading " + target;
  // Without blocking: a FIFO would otherwise wait for a writer for ever.
  const FileDescriptor file(RetryInterrupted(
      [&] { return ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!file.IsOpen()) return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, step));
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Failed(errno, step);
  if (!S_ISREG(status.st_mode)) return FileError{EACCES, step + ": not a regular file"};
  bytes.emplace();
  if (const int error = ReadStart(file.Get(), format.ReadLimit, *bytes); error != 0)
    return Failed(error, step);
  return std::nullopt;
}

FileResult SaveFile(const std::string& path, const std::string& contents, const FileFormat& format) {
  std::string target;
  if (FileResult failed = FollowLinks(path, target)) return failed;
  // Locked until the new file is in place: two copies of the program closing together take turns
  // in judging, keeping and writing it, the later one's values last.
  FileDescriptor old;
  if (FileResult failed = OpenLocked(target, old)) return failed;
  std::string start;
  // One that cannot even be read counts as damaged.
  const bool damaged =
      old.IsOpen() && (ReadStart(old.Get(), format.ReadLimit, start) != 0 || !format.ReadsCleanly(start));
  // What a load could not read is the user's to recover: kept whole, and without that copy the
  // file is not replaced. Kept as late as the file allows, so that a save that fails (a full disk)
  // leaves an older copy as it was too.
  const std::string kept = target + ".bad";
  const int oldFile = old.Get();
  const auto keepDamaged = [&]() -> FileResult {
    if (!damaged) return std::nullopt;
    FileResult failed = CopyFile(oldFile, kept);
    if (failed) failed->Detail = "Keeping the unreadable file as " + kept + "\n" + failed->Detail;
    return failed;
  };
  return ReplaceFile(target, std::move(old), contents, format, keepDamaged);
}

}  // namespace parvion
