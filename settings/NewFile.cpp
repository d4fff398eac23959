// SPDX-License-Identifier: MIT
#include "NewFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

namespace parvion {

namespace {

constexpr int NameTries = 100;  // taken names are another save's, or leftovers not this user's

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

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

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

NewFile::NewFile(std::string path) : path_(std::move(path)) {}

NewFile::~NewFile() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

FileResult NewFile::Create() {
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

FileResult NewFile::Commit() {
  // Flushed first, or a power cut could leave the file's name on a file without its bytes.
  if (const int error = Flush(Fd()); error != 0) return Failed(error, "Writing a new copy of " + path_);
  if (RetryInterrupted([&] { return ::rename(name_.c_str(), path_.c_str()); }) != 0)
    return Failed(errno, "Replacing " + path_);
  name_.clear();
  return FlushFolder(FolderOf(path_), Fd());
}

}  // namespace parvion
