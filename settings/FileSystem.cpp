// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace parvion {

namespace {

constexpr int MaxLinksFollowed = 40;  // as many as the system follows in one path
// Long enough for other copies' saves on a slow disk, short enough that a logout never waits on a
// lock another user or a stopped copy holds.
constexpr std::chrono::seconds LockWait{5};
constexpr std::chrono::milliseconds LockTryPause{20};
constexpr int NameTries = 100;  // taken names are another save's, or leftovers not this user's

FileError Failed(int error, const std::string& step) {
  return {error, step + ": " + std::generic_category().message(error)};
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file's temporary files are ".<its name>.<six random letters>.tmp", the name cut to keep the
// whole within 255 bytes: nothing a user would call a file of their own.
std::string TemporaryPrefix(const std::string& path) {
  return "." + path.substr(path.rfind('/') + 1).substr(0, 243) + ".";
}

// Random where the system gives randomness, else from the clock: a name taken costs only a try.
std::string TemporaryName(const std::string& path) {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::string name = FolderOf(path) + "/" + TemporaryPrefix(path);
  for (int letter = 0; letter < 6; ++letter, random /= 26) name += static_cast<char>('a' + random % 26);
  return name + ".tmp";
}

// 0, or the system's error.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = RetryInterrupted([&] { return ::write(fd, data.data(), data.size()); });
    if (n < 0) return errno;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int Flush(int fd) {
  return RetryInterrupted([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

// A folder that lets files be made but never renamed or removed (chattr +a, +i): a new file there
// could neither take the old one's place nor be cleared away.
bool ForbidsRenames(const std::string& folder) {
  struct statx status {};
  return ::statx(AT_FDCWD, folder.c_str(), 0, STATX_TYPE, &status) == 0 &&
         (status.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
}

// Makes a rename in `folder` survive a power cut: the folder flushed, or where it cannot be opened
// (writable but not listable) the whole file system that `file` is on.
FileResult FlushFolder(const std::string& folder, int file) {
  const std::string step = "Flushing the folder " + folder;
  const FileDescriptor directory(
      RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!directory.IsOpen()) return ::syncfs(file) == 0 ? std::nullopt : FileResult(Failed(errno, step));
  const int error = Flush(directory.Get());
  // Some file systems cannot flush a folder at all (EINVAL); their renames are as safe as they get.
  return error == 0 || error == EINVAL ? std::nullopt : FileResult(Failed(error, step));
}

// Removes the temporary files of `path` that dead saves left: this user's, and locked by no one
// (a save holds the lock of its own from the moment it makes one).
void RemoveLeftovers(const std::string& path) {
  const std::string prefix = TemporaryPrefix(path);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(FolderOf(path).c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 10 || !name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const FileDescriptor file(::openat(::dirfd(listing.get()), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Locked first: a file no longer linked was a save's that a clean-up beat to its lock.
    struct stat status {};
    if (file.IsOpen() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file.Get(), &status) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink > 0) {
      ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
    }
  }
}

// A new file in the folder of the file it is to become, removed unless it becomes it. Locked from
// its making to its end: a clean-up removes only what it can lock, so never a save's in progress.
class NewFile {
 public:
  explicit NewFile(std::string path) : path_(std::move(path)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int Fd() const { return file_.Get(); }

  // Mode 0666: the umask applies, as to any file the user makes.
  FileResult Create() {
    const std::string step = "Creating a new file in " + FolderOf(path_);
    if (ForbidsRenames(FolderOf(path_))) return Failed(EPERM, step);
    RemoveLeftovers(path_);
    for (int tries = 0; tries < NameTries; ++tries) {
      std::string name = TemporaryName(path_);
      file_ = FileDescriptor(RetryInterrupted(
          [&] { return ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666); }));
      if (!file_.IsOpen() && errno != EEXIST) return Failed(errno, step);
      // A clean-up that locked the file first removes it: then another name. Where the file system
      // has no locks, a clean-up cannot lock it either.
      struct stat status {};
      if (file_.IsOpen() && (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
          ::fstat(file_.Get(), &status) == 0 && status.st_nlink > 0) {
        name_ = std::move(name);
        return std::nullopt;
      }
    }
    return Failed(EEXIST, step);
  }

  // Takes the file's place in one rename, so that it holds either the old contents or the new.
  FileResult Commit() {
    // Flushed first, or a power cut could leave the file's name on a file without its bytes.
    if (const int error = Flush(Fd()); error != 0) return Failed(error, "Writing a new copy of " + path_);
    if (RetryInterrupted([&] { return ::rename(name_.c_str(), path_.c_str()); }) != 0)
      return Failed(errno, "Replacing " + path_);
    name_.clear();
    return FlushFolder(FolderOf(path_), Fd());
  }

 private:
  std::string path_;
  std::string name_;  // empty until made, and once renamed
  FileDescriptor file_;
};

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
// and a longer file is reserved first; a power cut part-way can still leave it partly written.
FileResult WriteInPlace(int fd, const std::string& path, const std::string& contents,
                        const std::function<FileResult()>& beforeChange) {
  const std::string step = "Writing " + path;
  const auto size = static_cast<off_t>(contents.size());
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && contents.size() > limit.rlim_cur) return Failed(EFBIG, step);
  struct statvfs space {};
  if (::fstatvfs(fd, &space) == 0 && space.f_bavail * space.f_frsize < contents.size())
    return Failed(ENOSPC, step);
  // Before the reservation, which already lengthens the file.
  if (FileResult failed = beforeChange()) return failed;
  int error = 0;
  while ((error = ::posix_fallocate(fd, 0, size)) == EINTR) {
  }
  if (error != 0) return Failed(error, step);
  if (::lseek(fd, 0, SEEK_SET) != 0) return Failed(errno, step);
  if ((error = WriteAll(fd, contents)) != 0) return Failed(error, step);
  if (RetryInterrupted([&] { return ::ftruncate(fd, size); }) != 0) return Failed(errno, step);
  // Flushed, so that a save reported as done survives a power cut.
  if ((error = Flush(fd)) != 0) return Failed(error, step);
  return std::nullopt;
}

}  // namespace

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

FileResult ReadFileStart(const std::string& path, std::size_t limit, std::optional<std::string>& bytes) {
  const std::string step = "Reading " + path;
  // Without blocking: a FIFO would otherwise wait for a writer for ever.
  const FileDescriptor file(
      RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!file.IsOpen()) return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, step));
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Failed(errno, step);
  if (!S_ISREG(status.st_mode)) return FileError{EACCES, step + ": not a regular file"};
  bytes.emplace();
  if (const int error = ReadStart(file.Get(), limit, *bytes); error != 0) return Failed(error, step);
  return std::nullopt;
}

FileResult FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, "Finding " + target));
    }
    if (!S_ISLNK(status.st_mode)) return std::nullopt;
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(target, error);
    if (error) return Failed(error.value(), "Following the link " + target);
    // A relative link is read from the link's own folder; an absolute one replaces the whole path.
    target = (std::filesystem::path(target).parent_path() / link).string();
  }
  return Failed(ELOOP, "Following the links from " + path);
}

FileResult OpenLocked(const std::string& path, FileDescriptor& file) {
  const std::string step = "Opening " + path + " for writing";
  const auto deadline = std::chrono::steady_clock::now() + LockWait;
  while (std::chrono::steady_clock::now() < deadline) {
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
      std::this_thread::sleep_for(LockTryPause);
    } else if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
               named.st_ino == opened.st_ino) {
      return std::nullopt;  // still the file the path names, not one another save has replaced
    }
  }
  return FileError{EACCES, step + ": another program has held it locked for " +
                               std::to_string(LockWait.count()) + " seconds"};
}

FileResult CopyFile(int from, const std::string& to) {
  NewFile copy(to);
  if (FileResult failed = copy.Create()) return failed;
  off_t at = 0;
  ssize_t n = 0;
  while ((n = RetryInterrupted([&] { return ::sendfile(copy.Fd(), from, &at, std::size_t{1} << 30); })) > 0) {
  }
  struct stat status {};
  if (n < 0 || ::fstat(from, &status) != 0 || ::fchmod(copy.Fd(), status.st_mode & 0666) != 0) {
    return Failed(errno, "Writing " + to);
  }
  return copy.Commit();
}

FileResult ReplaceFile(const std::string& path, FileDescriptor old, const std::string& contents,
                       const std::function<FileResult()>& beforeChange) {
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
  return WriteInPlace(old.Get(), path, contents, beforeChange);
}

}  // namespace parvion
