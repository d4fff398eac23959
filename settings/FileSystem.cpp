// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace parvion {

namespace {

constexpr int MaxLinksFollowed = 40;  // as many as the system follows in one path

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

std::string TemporaryName(const std::string& path) {
  unsigned char random[6] = {};
  ::getrandom(random, sizeof random, 0);
  std::string name = FolderOf(path) + "/" + TemporaryPrefix(path);
  for (const unsigned char byte : random) name += static_cast<char>('a' + byte % 26);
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

// A new file in the folder of the file it is to become, removed unless it becomes it. Locked while
// open, so that a clean-up can tell it from one that a save which died left behind.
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
    // Unnamed where the file system allows it: a save that dies then leaves nothing behind.
    file_ = FileDescriptor(RetryInterrupted(
        [&] { return ::open(FolderOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }));
    if (!file_.IsOpen() && (errno == EOPNOTSUPP || errno == EISDIR)) {  // not on this file system or kernel
      do {
        name_ = TemporaryName(path_);
        file_ = FileDescriptor(RetryInterrupted(
            [&] { return ::open(name_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666); }));
      } while (!file_.IsOpen() && errno == EEXIST);
    }
    if (!file_.IsOpen()) {
      const int error = errno;
      name_.clear();
      return Failed(error, "Creating a new file in " + FolderOf(path_));
    }
    // Where the file system has no locks, a clean-up cannot take one either and leaves the file be.
    ::flock(file_.Get(), LOCK_EX | LOCK_NB);
    return std::nullopt;
  }

  // Takes the file's place in one rename, so that it holds either the old contents or the new.
  FileResult Commit() {
    // Flushed first, or a power cut could leave the file's name on a file without its bytes.
    if (const int error = Flush(Fd()); error != 0) return Failed(error, "Writing a new copy of " + path_);
    const std::string step = "Replacing " + path_;
    // An unnamed file needs a name to rename; a save that dies just after leaves it for the next.
    const std::string self = "/proc/self/fd/" + std::to_string(Fd());
    while (name_.empty()) {
      std::string name = TemporaryName(path_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
      } else if (errno != EEXIST) {
        return Failed(errno, step);
      }
    }
    if (RetryInterrupted([&] { return ::rename(name_.c_str(), path_.c_str()); }) != 0)
      return Failed(errno, step);
    name_.clear();
    // The folder flushed too, or a power cut could undo the rename itself.
    const std::string folder = FolderOf(path_);
    const FileDescriptor directory(
        RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    // A folder this user may write but not list cannot be opened; the system writes it back in time.
    if (!directory.IsOpen()) return std::nullopt;
    const int error = Flush(directory.Get());
    // Some file systems cannot flush a folder at all (EINVAL); their renames are as safe as they get.
    if (error != 0 && error != EINVAL) return Failed(error, "Flushing the folder " + folder);
    return std::nullopt;
  }

 private:
  std::string path_;
  std::string name_;  // empty while the file has no name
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

// Written over, the old file stays the same file. The new length is reserved first, so that a full
// disk or a size limit fails before any byte changes; a power cut part-way can still leave it
// partly written.
FileResult WriteInPlace(int fd, const std::string& path, const std::string& contents,
                        const std::function<FileResult()>& beforeChange) {
  const std::string step = "Writing " + path;
  const auto size = static_cast<off_t>(contents.size());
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
  while (true) {
    // Reading and writing: the system asks whether this user may change the file, as a plain write
    // would, and the old contents can be judged and copied.
    file = FileDescriptor(RetryInterrupted(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!file.IsOpen()) return errno == ENOENT ? std::nullopt : FileResult(Failed(errno, step));
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.Get(), &opened) != 0) return Failed(errno, step);
    if (!S_ISREG(opened.st_mode)) return FileError{EACCES, step + ": not a regular file"};
    // Where the file system has no locks, the save goes on as if it were the only one.
    RetryInterrupted([&] { return ::flock(file.Get(), LOCK_EX); });
    // Another save may have replaced the file while this one waited: then the new file is locked.
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      return std::nullopt;
    }
  }
}

void RemoveLeftovers(const std::string& path) {
  const std::string prefix = TemporaryPrefix(path);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(FolderOf(path).c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 10 || !name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const FileDescriptor file(::openat(::dirfd(listing.get()), entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.IsOpen() && ::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::geteuid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
    }
  }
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
    // The old file's owner, group, attributes and mode; the mode last, as a change of owner clears
    // set-ID bits. Another user's file, or a group this user is not in, is written in place.
    if (!failed && (!old.IsOpen() || (::fchown(file.Fd(), status.st_uid, status.st_gid) == 0 &&
                                      CopyAttributes(old.Get(), file.Fd()) &&
                                      ::fchmod(file.Fd(), status.st_mode & 07777) == 0))) {
      if (const int error = WriteAll(file.Fd(), contents); error != 0) {
        return Failed(error, "Writing a new copy of " + path);
      }
      if (FileResult failedBefore = beforeChange()) return failedBefore;
      old.Close();  // done with: another copy of the program may save now
      return file.Commit();
    }
    // A folder this user may not write still lets the file itself be written.
    if (failed && (!old.IsOpen() || (failed->Error != EACCES && failed->Error != EPERM))) return failed;
  }
  return WriteInPlace(old.Get(), path, contents, beforeChange);
}

}  // namespace parvion
