// SPDX-License-Identifier: MIT
// The save and the load under failing, interrupted and paused system calls. This program defines
// read, write, fsync, syncfs, rename, open, linkat, flock, fchown, getrandom, fallocate, ftruncate
// and umask itself: calls
// made from the settings code reach these first, and pass through to the system's own unless a test
// has armed a fault or a pause.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "NumberText.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"

namespace parvion {
namespace {

// Opens are told apart by what they open: a folder (to flush it), a new file, a path under /proc.
enum class Call {
  Read,
  Write,
  Fsync,
  Syncfs,
  Rename,
  OpenFolder,
  Create,
  ProcPath,
  Link,
  Flock,
  Fchown,
  Random,
  Fallocate,
  Ftruncate
};

struct Fault {
  Call call;
  int error;
  int count;  // how many calls in a row fail; -1 for all
};

struct Made {
  Call call;
  bool succeeded;
  bool onFolder;  // an fsync of a folder
  ino_t inode;    // the file or folder of an fsync
};

// What the calls of the settings code meet while a test has armed them. One per process, as the
// calls themselves are.
struct SystemCalls {
  bool armed = false;
  std::vector<Fault> faults;
  std::optional<Call> pauseAt;      // the first such call waits for the parent to resume it
  std::string reportRefusedLockOn;  // the first lock on this file refused, as another holds it, is told
  int pausedSignal = -1;            // written to when paused, or when that lock was refused
  int resumeSignal = -1;            // read from to go on
  std::vector<Made> made;
  std::size_t bytesRead = 0;
  int umaskCalls = 0;
  int killedAtCall = 0;  // the process kills itself before this call (counting from 1); 0: never
};
SystemCalls calls;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using FsyncFunction = int (*)(int);
using RenameFunction = int (*)(const char*, const char*);
using OpenFunction = int (*)(const char*, int, ...);
using UmaskFunction = mode_t (*)(mode_t);
using SyncfsFunction = int (*)(int);
using LinkatFunction = int (*)(int, const char*, int, const char*, int);
using FlockFunction = int (*)(int, int);
using FchownFunction = int (*)(int, uid_t, gid_t);
using GetrandomFunction = ssize_t (*)(void*, size_t, unsigned);
using FallocateFunction = int (*)(int, int, off_t, off_t);
using FtruncateFunction = int (*)(int, off_t);

template <typename Pass>
auto Through(Call call, int fd, Pass pass) -> decltype(pass()) {
  if (!calls.armed) return pass();
  if (calls.killedAtCall > 0 && static_cast<int>(calls.made.size()) + 1 == calls.killedAtCall)
    ::raise(SIGKILL);
  if (calls.pauseAt == call) {
    calls.pauseAt.reset();
    char byte = 0;
    Real<WriteFunction>("write")(calls.pausedSignal, &byte, 1);
    Real<ReadFunction>("read")(calls.resumeSignal, &byte, 1);
  }
  for (Fault& fault : calls.faults) {
    if (fault.call != call || fault.count == 0) continue;
    --fault.count;
    calls.made.push_back({call, false, false, 0});
    errno = fault.error;
    return -1;
  }
  const auto result = pass();
  struct stat status {};
  const int error = errno;
  const bool known = fd >= 0 && ::fstat(fd, &status) == 0;
  calls.made.push_back({call, result >= 0, call == Call::Fsync && known && S_ISDIR(status.st_mode),
                        known ? status.st_ino : 0});
  struct stat watched {};
  if (call == Call::Flock && result != 0 && error == EWOULDBLOCK && !calls.reportRefusedLockOn.empty() &&
      ::stat(calls.reportRefusedLockOn.c_str(), &watched) == 0 && known && watched.st_ino == status.st_ino) {
    calls.reportRefusedLockOn.clear();
    char byte = 0;
    Real<WriteFunction>("write")(calls.pausedSignal, &byte, 1);
  }
  errno = error;
  if (call == Call::Read && result > 0) calls.bytesRead += static_cast<std::size_t>(result);
  return result;
}

// Arms the calls for the life of the object, from a clean record.
class Armed {
 public:
  explicit Armed(std::vector<Fault> faults = {}) {
    calls.faults = std::move(faults);
    calls.made.clear();
    calls.bytesRead = 0;
    calls.umaskCalls = 0;
    calls.armed = true;
  }
  ~Armed() { calls.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

}  // namespace
}  // namespace parvion

extern "C" {
ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = parvion::Real<parvion::ReadFunction>("read");
  return parvion::Through(parvion::Call::Read, fd, [&] { return real(fd, buffer, size); });
}
ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto real = parvion::Real<parvion::WriteFunction>("write");
  return parvion::Through(parvion::Call::Write, fd, [&] { return real(fd, buffer, size); });
}
int fsync(int fd) {
  static const auto real = parvion::Real<parvion::FsyncFunction>("fsync");
  return parvion::Through(parvion::Call::Fsync, fd, [&] { return real(fd); });
}
int rename(const char* from, const char* to) noexcept {
  static const auto real = parvion::Real<parvion::RenameFunction>("rename");
  return parvion::Through(parvion::Call::Rename, -1, [&] { return real(from, to); });
}
int open(const char* path, int flags, ...) {
  static const auto real = parvion::Real<parvion::OpenFunction>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const parvion::Call call = std::string_view(path).starts_with("/proc/") ? parvion::Call::ProcPath
                             : (flags & O_DIRECTORY) != 0                 ? parvion::Call::OpenFolder
                             : (flags & O_CREAT) != 0                     ? parvion::Call::Create
                                                                          : parvion::Call::Read;
  if (call == parvion::Call::Read) return real(path, flags, mode);
  return parvion::Through(call, -1, [&] { return real(path, flags, mode); });
}
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  static const auto real = parvion::Real<parvion::LinkatFunction>("linkat");
  const auto call =
      std::string_view(from).starts_with("/proc/") ? parvion::Call::ProcPath : parvion::Call::Link;
  return parvion::Through(call, -1, [&] { return real(fromFolder, from, toFolder, to, flags); });
}
int syncfs(int fd) noexcept {
  static const auto real = parvion::Real<parvion::SyncfsFunction>("syncfs");
  return parvion::Through(parvion::Call::Syncfs, fd, [&] { return real(fd); });
}
// The system's own name, which struct flock shares.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
int flock(int fd, int operation) noexcept {
  static const auto real = parvion::Real<parvion::FlockFunction>("flock");
  return parvion::Through(parvion::Call::Flock, fd, [&] { return real(fd, operation); });
}
#pragma GCC diagnostic pop
int fchown(int fd, uid_t user, gid_t group) noexcept {
  static const auto real = parvion::Real<parvion::FchownFunction>("fchown");
  return parvion::Through(parvion::Call::Fchown, fd, [&] { return real(fd, user, group); });
}
ssize_t getrandom(void* buffer, size_t size, unsigned flags) {
  static const auto real = parvion::Real<parvion::GetrandomFunction>("getrandom");
  return parvion::Through(parvion::Call::Random, -1, [&] { return real(buffer, size, flags); });
}
int fallocate(int fd, int mode, off_t offset, off_t length) {
  static const auto real = parvion::Real<parvion::FallocateFunction>("fallocate");
  return parvion::Through(parvion::Call::Fallocate, fd, [&] { return real(fd, mode, offset, length); });
}
int ftruncate(int fd, off_t length) noexcept {
  static const auto real = parvion::Real<parvion::FtruncateFunction>("ftruncate");
  return parvion::Through(parvion::Call::Ftruncate, fd, [&] { return real(fd, length); });
}
mode_t umask(mode_t mask) noexcept {
  static const auto real = parvion::Real<parvion::UmaskFunction>("umask");
  if (parvion::calls.armed) ++parvion::calls.umaskCalls;
  return real(mask);
}
}

namespace parvion {
namespace {

using Names = std::vector<std::string>;

// A whole file of other values, as an earlier save wrote it: it reads cleanly, so is never kept aside.
const std::string OlderSettings =
    "20\r\n30\r\n 2.00000000000000E+0003\r\n 6.00000000000000E+0000\r\n4\r\n3/15/2040\r\n "
    "5.10000000000000E+0000\r\n";

enum class Operation { Save, Load };

// A failure reaches the user by what it means, or as "I/O error N" with the system's number; an
// interrupted call is simply made again; no retry goes on for ever. In a child process, so that a
// save that never ends fails its row.
struct FaultCase {
  const char* name;
  Operation operation;
  std::vector<Fault> faults;
  const char* outcome;  // the failure, or "saved" / "read"
};
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

class SystemCallFaultTest : public SettingsFileTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(SystemCallFaultTest, IsReportedByItsMeaning) {
  const FaultCase& c = GetParam();
  Put(OlderSettings);
  const std::string outcome = InChild(
      [&] {
        const Armed armed(c.faults);
        if (c.operation == Operation::Save) return Outcome(WriteSettings(path_, Defaults));
        SettingsRecord stored;
        return ReadSettings(path_, stored).Failure.value_or("read");
      },
      10);
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(Get(), outcome == "saved" ? DefaultFile : OlderSettings);
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemCallFaultTest,
    testing::Values(
        FaultCase{"eio_on_fsync", Operation::Save, {{Call::Fsync, EIO, 1}}, "I/O error 5"},
        FaultCase{"eio_on_rename", Operation::Save, {{Call::Rename, EIO, 1}}, "I/O error 5"},
        FaultCase{"eio_on_read", Operation::Load, {{Call::Read, EIO, 1}}, "I/O error 5"},
        FaultCase{"enetdown_100_is_no_read_beyond_end",
                  Operation::Save,
                  {{Call::Write, ENETDOWN, 1}},
                  "I/O error 100"},
        FaultCase{"enetunreach_101_is_no_disk_full",
                  Operation::Save,
                  {{Call::Write, ENETUNREACH, 1}},
                  "I/O error 101"},
        FaultCase{
            "eisconn_106_is_no_numeric_input", Operation::Save, {{Call::Write, EISCONN, 1}}, "I/O error 106"},
        FaultCase{"no_space_on_fsync", Operation::Save, {{Call::Fsync, ENOSPC, 1}}, "Disk full"},
        FaultCase{"quota_on_write", Operation::Save, {{Call::Write, EDQUOT, 1}}, "Disk full"},
        FaultCase{"eintr_on_write_again", Operation::Save, {{Call::Write, EINTR, 3}}, "saved"},
        FaultCase{"eintr_on_fsync_again", Operation::Save, {{Call::Fsync, EINTR, 1}}, "saved"},
        FaultCase{"eintr_on_rename_again", Operation::Save, {{Call::Rename, EINTR, 1}}, "saved"},
        FaultCase{"eintr_on_read_again", Operation::Load, {{Call::Read, EINTR, 2}}, "read"},
        // A system without /proc mounted saves as any other.
        FaultCase{"no_proc", Operation::Save, {{Call::ProcPath, ENOENT, -1}}, "saved"},
        // No randomness, and every name a new file could take already taken: EEXIST, 17.
        FaultCase{"no_randomness_and_every_name_taken",
                  Operation::Save,
                  {{Call::Random, ENOSYS, -1}, {Call::Create, EEXIST, -1}, {Call::Link, EEXIST, -1}},
                  "I/O error 17"}),
    [](const auto& row) { return std::string(row.param.name); });

// A save reported as done is on disk for good: after the rename the folder is flushed, or where it
// cannot be opened (the user's folder of mode 0300, writable but not listable, or a failing open)
// the whole file system; where neither can be flushed, the save is not reported as done.
struct FlushCase {
  const char* name;
  std::vector<Fault> faults;
  bool folderNotListable;  // the save then made by the unprivileged user who owns the folder
  const char* outcome;
};
void PrintTo(const FlushCase& row, std::ostream* out) { *out << row.name; }

class SettingsFlushTest : public SettingsFileTest, public testing::WithParamInterface<FlushCase> {};

TEST_P(SettingsFlushTest, RenameIsMadeDurable) {
  const FlushCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (c.folderNotListable && !nobody)
    GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  Put(OlderSettings);
  if (c.folderNotListable) {
    ASSERT_EQ(::chown(path_.c_str(), nobody->User, nobody->Group), 0);
    ASSERT_EQ(::chown(folder_.c_str(), nobody->User, nobody->Group), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 0300), 0);
  }
  struct stat folder {};
  ASSERT_EQ(::stat(folder_.c_str(), &folder), 0);
  const auto save = [&] {
    const Armed armed(c.faults);
    const std::string saved = Outcome(WriteSettings(path_, Defaults));
    bool renamed = false;
    std::string flushed = ", not flushed after the rename";
    for (const Made& call : calls.made) {
      if (call.call == Call::Rename && call.succeeded) renamed = true;
      if (!renamed || !call.succeeded) continue;
      if (call.call == Call::Fsync && call.onFolder && call.inode == folder.st_ino)
        flushed = ", folder flushed";
      if (call.call == Call::Syncfs) flushed = ", file system flushed";
    }
    return saved + flushed;
  };
  EXPECT_EQ(c.folderNotListable ? AsUser(*nobody, {}, save) : InChild(save), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFlushTest,
                         testing::Values(FlushCase{"folder_flushed", {}, false, "saved, folder flushed"},
                                         FlushCase{
                                             "folder_not_listable", {}, true, "saved, file system flushed"},
                                         FlushCase{"folder_failing_to_open",
                                                   {{Call::OpenFolder, EIO, -1}},
                                                   false,
                                                   "saved, file system flushed"},
                                         FlushCase{"nothing_can_be_flushed",
                                                   {{Call::OpenFolder, EIO, -1}, {Call::Syncfs, EIO, -1}},
                                                   false,
                                                   "I/O error 5, not flushed after the rename"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A file system that keeps no owners (fchown fails with ENOSYS or EOPNOTSUPP, as vfat through FUSE
// does) still has its file replaced in one rename, and a file that is already this user's is never
// given owners at all.
struct OwnerCase {
  const char* name;
  bool othersFile;  // the file the unprivileged user's, the save made by root
  int fchownError;
};
void PrintTo(const OwnerCase& row, std::ostream* out) { *out << row.name; }

class SettingsOwnerTest : public SettingsFileTest, public testing::WithParamInterface<OwnerCase> {};

TEST_P(SettingsOwnerTest, FileIsStillReplacedInOneRename) {
  const OwnerCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (c.othersFile && !nobody) GTEST_SKIP() << "another user's file needs root and the user nobody";
  Put(OlderSettings);
  if (c.othersFile) {
    ASSERT_EQ(::chown(path_.c_str(), nobody->User, nobody->Group), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  EXPECT_EQ(InChild([&] {
              const Armed armed({{Call::Fchown, c.fchownError, -1}});
              return Outcome(WriteSettings(path_, Defaults));
            }),
            "saved");
  EXPECT_EQ(Get(), DefaultFile);
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced in one rename";
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsOwnerTest,
                         testing::Values(OwnerCase{"no_owners_enosys", true, ENOSYS},
                                         OwnerCase{"no_owners_eopnotsupp", true, EOPNOTSUPP},
                                         OwnerCase{"own_file_is_given_no_owner", false, EPERM}),
                         [](const auto& row) { return std::string(row.param.name); });

// Whatever the file's size, only its start is read, by the load and by the save that judges it.
TEST_F(SettingsFileTest, GigabyteFileIsReadOnlyAtItsStart) {
  Put("10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
  fs::resize_file(path_, std::uintmax_t{1} << 30);  // sparse: the rest reads as zero bytes
  {
    const Armed armed;
    SettingsRecord stored;
    const SettingsRead read = ReadSettings(path_, stored);
    EXPECT_FALSE(read.Failure) << *read.Failure;
    EXPECT_EQ(read.FieldsRead, 7);
    EXPECT_EQ(stored.MaturityText, "8/1/2030");
    EXPECT_LE(calls.bytesRead, SettingsReadLimit);
  }
  {
    const Armed armed;
    EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
    EXPECT_LE(calls.bytesRead, SettingsReadLimit);
  }
  EXPECT_EQ(Get(), DefaultFile);
}

// A save in a child process, stopped just before one of its calls until told to go on (or, with
// no call to pause at, running through). `reportRefusedLock`: it tells when it first finds the file
// at `path` locked by another process (its own new files' locks aside), as it then goes on trying
// without waiting in the system, where /proc/locks would list it. `handledSignal`: the child takes
// that signal with a handler that does nothing, as the calculator takes its end signals. Its
// outcome is the save's failure and detail, or "saved".
class PausedSave {
 public:
  PausedSave(const std::string& path, const SettingsRecord& record, std::optional<Call> pauseAt,
             bool reportRefusedLock = false, int handledSignal = 0) {
    int paused[2];
    int resume[2];
    int outcome[2];
    if (::pipe(paused) != 0 || ::pipe(resume) != 0 || ::pipe(outcome) != 0) return;
    paused_ = FileDescriptor(paused[0]);
    resume_ = FileDescriptor(resume[1]);
    outcome_ = FileDescriptor(outcome[0]);
    FileDescriptor pausedSignal(paused[1]);
    FileDescriptor resumeSignal(resume[0]);
    FileDescriptor outcomeSignal(outcome[1]);
    child_ = ::fork();
    if (child_ != 0) return;
    ::alarm(20);
    calls.pausedSignal = pausedSignal.Get();
    calls.resumeSignal = resumeSignal.Get();
    calls.pauseAt = pauseAt;
    if (reportRefusedLock) calls.reportRefusedLockOn = path;
    struct sigaction handled {};
    handled.sa_handler = [](int) {};
    handled.sa_flags = SA_RESTART;
    if (handledSignal != 0) ::sigaction(handledSignal, &handled, nullptr);
    std::string result;
    {
      const Armed armed;
      const SettingsWrite written = WriteSettings(path, record);
      result = Outcome(written) + (written.Failure ? ": " + written.Detail : "");
    }
    const bool written =
        ::write(outcomeSignal.Get(), result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  ~PausedSave() {
    if (child_ > 0) Kill();
  }
  PausedSave(const PausedSave&) = delete;
  PausedSave& operator=(const PausedSave&) = delete;

  pid_t Pid() const { return child_; }
  // Until paused, or until the lock was refused.
  bool WaitUntilPaused() {
    char byte = 0;
    return child_ > 0 && ::read(paused_.Get(), &byte, 1) == 1;
  }
  void Kill() {
    ::kill(child_, SIGKILL);
    ::waitpid(std::exchange(child_, -1), nullptr, 0);
  }
  // The child's outcome once it has finished.
  std::string Resume() {
    char byte = 0;
    if (::write(resume_.Get(), &byte, 1) != 1) return "not resumed";
    return Report();
  }
  std::string Report() {
    std::string result;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(outcome_.Get(), buffer, sizeof buffer)) > 0)
      result.append(buffer, static_cast<std::size_t>(n));
    ::waitpid(std::exchange(child_, -1), nullptr, 0);
    return result;
  }

 private:
  pid_t child_ = -1;
  FileDescriptor paused_;
  FileDescriptor resume_;
  FileDescriptor outcome_;
};

// A run that dies part-way through its save leaves a temporary file; the next save removes it, the
// first save too (when no run has saved yet), so however many runs die, one leftover at most is
// ever there.
struct DeadRunCase {
  const char* name;
  Call killedBefore;
  bool fileBefore;
};
void PrintTo(const DeadRunCase& row, std::ostream* out) { *out << row.name; }

class SettingsDeadRunTest : public SettingsFileTest, public testing::WithParamInterface<DeadRunCase> {};

TEST_P(SettingsDeadRunTest, LeftoverIsRemovedByTheNextSave) {
  const DeadRunCase& c = GetParam();
  if (c.fileBefore) Put(OlderSettings);
  const std::size_t leftover = c.fileBefore ? 2 : 1;
  for (int run = 0; run < 3; ++run) {
    PausedSave dying(path_, Defaults, c.killedBefore);
    ASSERT_TRUE(dying.WaitUntilPaused());
    dying.Kill();
    ASSERT_EQ(Entries(folder_).size(), leftover) << "after dead run " << run;
  }
  if (c.fileBefore) {
    EXPECT_EQ(Get(), OlderSettings);
  }
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsDeadRunTest,
    testing::Values(DeadRunCase{"killed_before_the_write", Call::Write, true},
                    DeadRunCase{"killed_between_write_and_rename", Call::Rename, true},
                    DeadRunCase{"first_save_killed_before_the_write", Call::Write, false},
                    DeadRunCase{"first_save_killed_between_write_and_rename", Call::Rename, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Whether the system lists process `pid` as holding a lock on the file at `path` (not waiting for one).
bool HoldsLock(pid_t pid, const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);  // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
    std::string number, kind, advice, access, device;
    pid_t holder = 0;
    if (line.find("->") == std::string::npos &&
        fields >> number >> kind >> advice >> access >> holder >> device && holder == pid &&
        device.substr(device.rfind(':') + 1) == std::to_string(status.st_ino)) {
      return true;
    }
  }
  return false;
}

// Two copies closing together save one after the other, the later one's values last. The first,
// held just before its rename, keeps the file locked until its new file is in place; the second
// waits for the lock, finds the file replaced and saves over the new one. (Locking the old file
// again, it would write into the file the rename unlinks: its save, reported as done, lost.)
TEST_F(SettingsFileTest, TwoCopiesSaveOneAfterTheOther) {
  Put(OlderSettings);
  SettingsRecord first = Defaults;
  first.WindowTop = 77;
  PausedSave held(path_, first, Call::Rename);
  ASSERT_TRUE(held.WaitUntilPaused());
  ASSERT_TRUE(HoldsLock(held.Pid(), path_)) << "the first copy let go of the file before its rename";
  PausedSave later(path_, Defaults, std::nullopt, true);
  ASSERT_TRUE(later.WaitUntilPaused()) << "the second copy did not wait for the first one's lock";
  EXPECT_EQ(held.Resume(), "saved");
  EXPECT_EQ(later.Report(), "saved");
  EXPECT_EQ(Get(), DefaultFile);
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

// Two copies of the program saving at once over a file that cannot be read: "<file>.bad" holds the
// bytes that could not be read, never the other copy's new settings. The first copy is held just
// before it reads the old file; the second runs meanwhile, as far as it may: to the lock.
TEST_F(SettingsFileTest, TwoCopiesKeepTheUnreadableBytes) {
  const std::string damaged = "\xEF\xBB\xBF" + DefaultFile;
  Put(damaged);
  SettingsRecord first = Defaults;
  first.WindowTop = 77;
  SettingsRecord second = Defaults;
  second.WindowTop = 88;
  PausedSave held(path_, first, Call::Read);
  ASSERT_TRUE(held.WaitUntilPaused());
  PausedSave running(path_, second, std::nullopt, true);
  ASSERT_TRUE(running.WaitUntilPaused()) << "the second copy did not wait for the first one's lock";

  EXPECT_EQ(held.Resume(), "saved");
  EXPECT_EQ(running.Report(), "saved");
  EXPECT_EQ(ReadBytes(path_ + ".bad"), damaged);
  SettingsRecord stored;
  EXPECT_FALSE(ReadSettings(path_, stored).Failure);
  EXPECT_EQ(stored.WindowTop, 88);
  EXPECT_EQ(Entries(folder_), (Names{"parvion.fig", "parvion.fig.bad"}));
}

// Told to end while it waits for a lock another program holds, by a signal the program handles (as
// the calculator handles its end signals), the save stops waiting at once and fails as a held lock
// does. However late in the wait the signal comes, it is met: signals wait outside the pauses.
TEST_F(SettingsFileTest, SignalEndsTheWaitForALock) {
  Put(OlderSettings);
  const FileDescriptor held(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  PausedSave waiting(path_, Defaults, std::nullopt, true, SIGTERM);
  ASSERT_TRUE(waiting.WaitUntilPaused()) << "the save did not wait for the lock";
  ASSERT_EQ(::kill(waiting.Pid(), SIGTERM), 0);
  EXPECT_EQ(waiting.Report(),
            "File access denied: Opening " + path_ +
                " for writing: another program holds it locked, and a signal ended the wait");
  EXPECT_EQ(Get(), OlderSettings);
}

// A save killed before any one of its calls that this program sees (among them every call that
// changes the file) leaves a file that reads cleanly as the old values or the new, never a mixture,
// and nothing kept as damaged: written in place (the file has a second hard link) over a longer or
// a shorter file, or replaced in one rename.
struct KillCase {
  const char* name;
  bool secondLink;
  SettingsRecord old;
  SettingsRecord next;
};
void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name; }

class SettingsKillTest : public SettingsFileTest, public testing::WithParamInterface<KillCase> {};

std::string ValuesOf(const SettingsRecord& r) {
  return std::to_string(r.WindowTop) + " " + std::to_string(r.WindowLeft) + " " + FormatFileReal(r.ParValue) +
         " " + FormatFileReal(r.CouponRate) + " " + std::to_string(r.PaymentFrequency) + " " +
         r.MaturityText + " " + FormatFileReal(r.MarketRate) +
         (r.MarketMethod ? " market " + std::to_string(Number(r.DayBasis)) : "");
}

TEST_P(SettingsKillTest, LeavesTheOldValuesOrTheNew) {
  const KillCase& c = GetParam();
  const std::string oldValues = ValuesOf(c.old);
  const std::string newValues = ValuesOf(c.next);
  ASSERT_FALSE(WriteSettings(path_, c.old).Failure);
  if (c.secondLink) fs::create_hard_link(path_, folder_ / "second.fig");
  for (int call = 1; call < 200; ++call) {
    const std::string outcome = InChild([&] {
      calls.killedAtCall = call;
      const Armed armed;
      const std::string saved = Outcome(WriteSettings(path_, c.next));
      const bool cut = std::any_of(calls.made.begin(), calls.made.end(),
                                   [](const Made& made) { return made.call == Call::Ftruncate; });
      return saved + (cut ? ", in place" : ", renamed");
    });
    SettingsRecord stored;
    const SettingsRead read = ReadSettings(path_, stored);
    EXPECT_FALSE(read.Failure) << "killed before call " << call << ": " << read.Detail;
    const std::string values = ValuesOf(stored);
    EXPECT_TRUE(values == oldValues || values == newValues)
        << "killed before call " << call << ": " << values;
    EXPECT_FALSE(fs::exists(path_ + ".bad")) << "killed before call " << call;
    if (outcome != "child ended by signal 9") {
      EXPECT_EQ(outcome, c.secondLink ? "saved, in place" : "saved, renamed");
      EXPECT_EQ(values, newValues);
      EXPECT_GE(call, 6) << "fewer calls seen than a save makes";
      return;
    }
    ASSERT_FALSE(WriteSettings(path_, c.old).Failure) << "after the kill before call " << call;
  }
  FAIL() << "the save made more calls than expected";
}

// 169 bytes with a method line and a long maturity text, against the defaults' 93.
const SettingsRecord LongerSettings{
    20, 30, 2000, 6, 4, "3/15/2040, the day the last coupon is paid", 5.1L, true, DayBasis::Actual365};

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsKillTest,
    testing::Values(KillCase{"in_place_over_a_longer_file", true, LongerSettings, Defaults},
                    KillCase{"in_place_over_a_shorter_file", true, Defaults, LongerSettings},
                    KillCase{"renamed_over_a_longer_file", false, LongerSettings, Defaults}),
    [](const auto& row) { return std::string(row.param.name); });

// The umask belongs to the whole process, whose other threads create files too: a save never sets
// it, even for a moment, and a new file has the permissions it gives.
TEST_F(SettingsFileTest, UmaskIsNeverChanged) {
  const std::string outcome = InChild([&] {
    ::umask(027);
    const Armed armed;
    const std::string saved = Outcome(WriteSettings(path_, Defaults));
    return calls.umaskCalls == 0
               ? saved
               : saved + ", with the umask set " + std::to_string(calls.umaskCalls) + " times";
  });
  EXPECT_EQ(outcome, "saved");
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
}

}  // namespace
}  // namespace parvion
