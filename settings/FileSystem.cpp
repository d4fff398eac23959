#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "FileDescriptor.h"
#include "IoFailure.h"

namespace parvion {

namespace {

using Failure = std::optional<std::string>;

// Short and of one length whatever the settings file is called, so that a name at the system's
// limit still has a temporary name beside it; mkstemp replaces the six X.
constexpr std::string_view TemporaryPrefix = ".parvion-";
constexpr std::string_view TemporaryTemplate = ".parvion-XXXXXX";

constexpr int MaxLinksFollowed = 40;  // as many as the system follows in one path
constexpr std::size_t CopyChunk = std::size_t{64} * 1024;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// The permissions a plain create would give a new file.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool IsTemporaryName(std::string_view name) {
  return name.size() == TemporaryTemplate.size() && name.starts_with(TemporaryPrefix) &&
         std::all_of(name.begin() + TemporaryPrefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A new file beside the one it will replace, removed again unless it is renamed into place. It is
// locked while open: the system drops the locks of a process that dies, so a later save can tell
// a file still being written from one that a dead run left behind.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, FileDescriptor file) : path_(std::move(path)), file_(std::move(file)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.Close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int Fd() const { return file_.Get(); }

  // Still open, and so still locked, while it takes its new name. 0, or the system's error.
  int RenameTo(const std::string& name) {
    if (RetryInterrupted([&] { return ::rename(path_.c_str(), name.c_str()); }) != 0) return errno;
    path_.clear();
    return file_.Close();
  }

  // 0, or the system's error.
  static int Create(const std::string& folder, std::optional<TemporaryFile>& made) {
    // Another save's clean-up can take a file just made for a leftover, before it is locked: its
    // lock is then held or its name gone, and another file is made.
    for (int attempt = 0; attempt < 10; ++attempt) {
      std::string path = folder + "/" + std::string(TemporaryTemplate);
      FileDescriptor file(::mkstemp(path.data()));
      if (!file.IsOpen()) {
        if (errno == EINTR) continue;
        return errno;
      }
      TemporaryFile temporary(std::move(path), std::move(file));
      // Where the file system has no locks, clean-ups cannot take the lock either and leave it be.
      if (RetryInterrupted([&] { return ::flock(temporary.Fd(), LOCK_EX | LOCK_NB); }) != 0 &&
          errno == EWOULDBLOCK) {
        continue;
      }
      struct stat opened {};
      struct stat named {};
      if (::fstat(temporary.Fd(), &opened) != 0) return errno;
      if (::lstat(temporary.path_.c_str(), &named) != 0 || !SameFile(opened, named)) continue;
      made.emplace(std::move(temporary));
      return 0;
    }
    return EEXIST;
  }

 private:
  std::string path_;
  FileDescriptor file_;
};

// Removes the temporary files that dead runs left in `folder`: one whose lock can be taken has no
// writer. Files of other users, and anything not named like them, are left alone.
void RemoveLeftovers(const std::string& folder) {
  struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
  };
  const std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
  if (!listing) return;
  const int folderFd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const FileDescriptor file(RetryInterrupted([&] {
      return ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat opened {};
    struct stat named {};
    if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid()) {
      continue;
    }
    if (RetryInterrupted([&] { return ::flock(file.Get(), LOCK_EX | LOCK_NB); }) != 0) continue;
    if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
  }
}

// Gives `to` the extended attributes of `from`, access control lists among them.
bool CopyAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // the file system keeps none
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Gives the new file the old one's owner, group, extended attributes and mode; false when one of
// them cannot be given (another user's file, or a group this user is not in).
bool TakeIdentity(int to, int from, const struct stat& old) {
  struct stat made {};
  if (::fstat(to, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // The mode last: a change of owner clears the set-user-ID and set-group-ID bits.
  return CopyAttributes(from, to) && ::fchmod(to, old.st_mode & 07777) == 0;
}

// After a rename the folder holds the new name for good only once it has been flushed: a save
// reported as done then survives a power cut.
Failure FlushFolder(const std::string& folder) {
  const FileDescriptor directory(
      RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  // A folder this user may write but not list cannot be opened; the system writes it back in time.
  if (!directory.IsOpen()) return std::nullopt;
  const int error = Flush(directory.Get());
  // Some file systems cannot flush a folder at all (EINVAL); their renames are as safe as they get.
  if (error != 0 && error != EINVAL) return SystemFailure(error);
  return std::nullopt;
}

// Keeps the old file as "<target>.bad", replacing an older one. A second name costs nothing
// whatever the file's size; where the old file is about to be written over, or the file system has
// no hard links, its bytes are copied instead.
Failure KeepDamaged(const std::string& target, const std::string& folder, int old, mode_t mode,
                    bool mayLink) {
  const std::string kept = target + ".bad";
  if (mayLink) {
    // The old file keeps its own name until the rename that follows, so nothing is lost between.
    if (::unlink(kept.c_str()) != 0 && errno != ENOENT) return SystemFailure(errno);
    if (::link(target.c_str(), kept.c_str()) == 0) return std::nullopt;
    if (errno != EPERM && errno != EMLINK) return SystemFailure(errno);
  }
  std::optional<TemporaryFile> copy;
  if (const int error = TemporaryFile::Create(folder, copy); error != 0) return SystemFailure(error);
  if (::lseek(old, 0, SEEK_SET) != 0) return SystemFailure(errno);
  std::string buffer(CopyChunk, '\0');
  while (true) {
    const ssize_t n = RetryInterrupted([&] { return ::read(old, buffer.data(), buffer.size()); });
    if (n < 0) return SystemFailure(errno);
    if (n == 0) break;
    if (const int error = WriteAll(copy->Fd(), {buffer.data(), static_cast<std::size_t>(n)}); error != 0) {
      return SystemFailure(error);
    }
  }
  if (::fchmod(copy->Fd(), mode & 0666) != 0) return SystemFailure(errno);
  if (const int error = Flush(copy->Fd()); error != 0) return SystemFailure(error);
  if (const int error = copy->RenameTo(kept); error != 0) return SystemFailure(error);
  return FlushFolder(folder);
}

// The new contents into the temporary file, which then takes the target's place in one rename.
// `damaged`: the old file, open, to be kept first; -1 for none.
Failure FinishByRename(TemporaryFile& temporary, const std::string& target, const std::string& folder,
                       const std::string& contents, int damaged, mode_t damagedMode) {
  if (const int error = WriteAll(temporary.Fd(), contents); error != 0) return SystemFailure(error);
  if (const int error = Flush(temporary.Fd()); error != 0) return SystemFailure(error);
  if (damaged >= 0) {
    if (Failure failure = KeepDamaged(target, folder, damaged, damagedMode, true)) return failure;
  }
  if (const int error = temporary.RenameTo(target); error != 0) return SystemFailure(error);
  return FlushFolder(folder);
}

Failure CreateFile(const std::string& target, const std::string& folder, const std::string& contents) {
  std::optional<TemporaryFile> temporary;
  if (const int error = TemporaryFile::Create(folder, temporary); error != 0) {
    // A folder that does not exist is a bad path, not a missing file.
    return error == ENOENT ? IoMessage(IoCode::InvalidFilename) : SystemFailure(error);
  }
  if (::fchmod(temporary->Fd(), NewFileMode()) != 0) return SystemFailure(errno);
  return FinishByRename(*temporary, target, folder, contents, -1, 0);
}

// Writes over the old file itself, which keeps everything that makes it the same file; a failure
// part-way leaves it partly written.
Failure WriteInPlace(FileDescriptor& old, const std::string& target, const std::string& folder,
                     const struct stat& status, const std::string& contents, bool damaged) {
  if (damaged) {
    if (Failure failure = KeepDamaged(target, folder, old.Get(), status.st_mode, false)) return failure;
  }
  if (::lseek(old.Get(), 0, SEEK_SET) != 0) return SystemFailure(errno);
  if (const int error = WriteAll(old.Get(), contents); error != 0) return SystemFailure(error);
  const auto size = static_cast<off_t>(contents.size());
  if (RetryInterrupted([&] { return ::ftruncate(old.Get(), size); }) != 0) return SystemFailure(errno);
  if (const int error = Flush(old.Get()); error != 0) return SystemFailure(error);
  if (const int error = old.Close(); error != 0) return SystemFailure(error);
  return std::nullopt;
}

struct LinkTarget {
  std::string Path;                   // the name that holds the file, or would hold it
  std::optional<struct stat> Status;  // none when nothing is there
  int Error = 0;
};

LinkTarget FollowLinks(std::string path) {
  for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) return {path, std::nullopt, errno};
      return {path, std::nullopt, 0};
    }
    if (!S_ISLNK(status.st_mode)) return {path, status, 0};
    const std::optional<std::string> link = ReadLink(path);
    if (!link) return {path, std::nullopt, errno};
    path = link->starts_with('/') ? *link : FolderOf(path) + "/" + *link;
  }
  return {path, std::nullopt, ELOOP};
}

}  // namespace

std::optional<std::string> ReadLink(const std::string& path) {
  std::string text(256, '\0');
  while (true) {
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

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

FileStart ReadFileStart(const std::string& path, std::size_t limit) {
  // Without blocking: a FIFO would otherwise wait for a writer for ever.
  const FileDescriptor file(
      RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!file.IsOpen()) {
    if (errno == ENOENT) return {};
    return {std::nullopt, SystemFailure(errno)};
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return {std::nullopt, SystemFailure(errno)};
  if (!S_ISREG(status.st_mode)) return {std::nullopt, IoMessage(IoCode::FileAccessDenied)};
  std::string bytes;
  if (const int error = ReadStart(file.Get(), limit, bytes); error != 0) {
    return {std::nullopt, SystemFailure(error)};
  }
  return {std::move(bytes), std::nullopt};
}

std::optional<std::string> ReplaceFile(const std::string& path, const std::string& contents,
                                       const std::function<bool(int fd)>& isDamaged) {
  if (path.empty()) return IoMessage(IoCode::InvalidFilename);
  const LinkTarget target = FollowLinks(path);
  if (target.Error != 0) return SystemFailure(target.Error);
  const std::string folder = FolderOf(target.Path);
  RemoveLeftovers(folder);
  if (!target.Status) return CreateFile(target.Path, folder, contents);
  if (!S_ISREG(target.Status->st_mode)) return IoMessage(IoCode::FileAccessDenied);

  // Opening for reading and writing asks the system whether this user may change the file, as a
  // plain write would; reading is needed to judge the old contents and to copy them.
  FileDescriptor old(RetryInterrupted(
      [&] { return ::open(target.Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!old.IsOpen()) return SystemFailure(errno);
  struct stat status {};
  if (::fstat(old.Get(), &status) != 0) return SystemFailure(errno);
  if (!S_ISREG(status.st_mode)) return IoMessage(IoCode::FileAccessDenied);
  const bool damaged = isDamaged(old.Get());

  // A renamed copy would leave the file's other hard links holding the old contents.
  if (status.st_nlink == 1) {
    std::optional<TemporaryFile> temporary;
    const int error = TemporaryFile::Create(folder, temporary);
    if (error == 0 && TakeIdentity(temporary->Fd(), old.Get(), status)) {
      return FinishByRename(*temporary, target.Path, folder, contents, damaged ? old.Get() : -1,
                            status.st_mode);
    }
    // A folder this user may not write still lets the file itself be written.
    if (error != 0 && error != EACCES && error != EPERM) return SystemFailure(error);
  }
  return WriteInPlace(old, target.Path, folder, status, contents, damaged);
}

}  // namespace parvion
