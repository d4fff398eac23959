// SPDX-License-Identifier: MIT
// The save and the load under failing, interrupted and paused system calls. This program defines
// read, write, fsync, rename, open and umask itself: calls made from the settings code reach these
// first, and pass through to the system's own unless a test has armed a fault or a pause.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"

namespace parvion {
namespace {

enum class Call { Read, Write, Fsync, Rename };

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
  std::optional<Fault> fault;
  std::optional<Call> pauseAt;  // the first such call waits for the parent to resume it
  int pausedSignal = -1;        // written to when paused
  int resumeSignal = -1;        // read from to go on
  std::vector<Made> made;
  std::size_t bytesRead = 0;
  bool unnamedFilesRefused = false;  // as by a file system that cannot make them
  int umaskCalls = 0;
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

template <typename Pass>
auto Through(Call call, int fd, Pass pass) -> decltype(pass()) {
  if (!calls.armed) return pass();
  if (calls.pauseAt == call) {
    calls.pauseAt.reset();
    char byte = 0;
    Real<WriteFunction>("write")(calls.pausedSignal, &byte, 1);
    Real<ReadFunction>("read")(calls.resumeSignal, &byte, 1);
  }
  if (calls.fault && calls.fault->call == call && calls.fault->count != 0) {
    --calls.fault->count;
    calls.made.push_back({call, false, false, 0});
    errno = calls.fault->error;
    return -1;
  }
  const auto result = pass();
  struct stat status {};
  const bool known = fd >= 0 && ::fstat(fd, &status) == 0;
  calls.made.push_back({call, result >= 0, call == Call::Fsync && known && S_ISDIR(status.st_mode),
                        known ? status.st_ino : 0});
  if (call == Call::Read && result > 0) calls.bytesRead += static_cast<std::size_t>(result);
  return result;
}

// Arms the calls for the life of the object, from a clean record.
class Armed {
 public:
  explicit Armed(std::optional<Fault> fault = std::nullopt) {
    calls.fault = fault;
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
  if (parvion::calls.armed && parvion::calls.unnamedFilesRefused && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(path, flags, mode);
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

const std::string OlderSettings = "20\r\n30\r\n 2.00000000000000E+0003\r\n";

enum class Operation { Save, Load };

// A failure reaches the user by what it means, or as "I/O error N" with the system's number; an
// interrupted call is simply made again.
struct FaultCase {
  const char* name;
  Operation operation;
  Fault fault;
  const char* outcome;  // the failure, or "saved" / "read"
};
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

class SystemCallFaultTest : public SettingsFileTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(SystemCallFaultTest, IsReportedByItsMeaning) {
  const FaultCase& c = GetParam();
  Put(OlderSettings);
  std::string outcome;
  {
    const Armed armed(c.fault);
    outcome = c.operation == Operation::Save ? Outcome(WriteSettings(path_, Defaults)) : [&] {
      SettingsRecord stored;
      return ReadSettings(path_, stored).Failure.value_or("read");
    }();
  }
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(Get(), outcome == "saved" ? DefaultFile : OlderSettings);
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemCallFaultTest,
    testing::Values(FaultCase{"eio_on_fsync", Operation::Save, {Call::Fsync, EIO, 1}, "I/O error 5"},
                    FaultCase{"eio_on_rename", Operation::Save, {Call::Rename, EIO, 1}, "I/O error 5"},
                    FaultCase{"eio_on_read", Operation::Load, {Call::Read, EIO, 1}, "I/O error 5"},
                    FaultCase{"enetdown_100_is_no_read_beyond_end",
                              Operation::Save,
                              {Call::Write, ENETDOWN, 1},
                              "I/O error 100"},
                    FaultCase{"enetunreach_101_is_no_disk_full",
                              Operation::Save,
                              {Call::Write, ENETUNREACH, 1},
                              "I/O error 101"},
                    FaultCase{"eisconn_106_is_no_numeric_input",
                              Operation::Save,
                              {Call::Write, EISCONN, 1},
                              "I/O error 106"},
                    FaultCase{"no_space_on_fsync", Operation::Save, {Call::Fsync, ENOSPC, 1}, "Disk full"},
                    FaultCase{"quota_on_write", Operation::Save, {Call::Write, EDQUOT, 1}, "Disk full"},
                    FaultCase{"eintr_on_write_again", Operation::Save, {Call::Write, EINTR, 3}, "saved"},
                    FaultCase{"eintr_on_fsync_again", Operation::Save, {Call::Fsync, EINTR, 1}, "saved"},
                    FaultCase{"eintr_on_rename_again", Operation::Save, {Call::Rename, EINTR, 1}, "saved"},
                    FaultCase{"eintr_on_read_again", Operation::Load, {Call::Read, EINTR, 2}, "read"}),
    [](const auto& row) { return std::string(row.param.name); });

// A save reported as done is on disk for good: after the rename, the folder is flushed too.
TEST_F(SettingsFileTest, FolderIsFlushedAfterTheRename) {
  Put(OlderSettings);
  {
    const Armed armed;
    ASSERT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  }
  struct stat folder {};
  ASSERT_EQ(::stat(folder_.c_str(), &folder), 0);
  bool renamed = false;
  bool flushedAfter = false;
  for (const Made& call : calls.made) {
    if (call.call == Call::Rename && call.succeeded) renamed = true;
    if (renamed && call.call == Call::Fsync && call.onFolder && call.inode == folder.st_ino &&
        call.succeeded) {
      flushedAfter = true;
    }
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(flushedAfter) << "no fsync of the folder after the rename";
}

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
// no call to pause at, running through). `unnamedFiles` false: as on a file system without them.
class PausedSave {
 public:
  PausedSave(const std::string& path, const SettingsRecord& record, std::optional<Call> pauseAt,
             bool unnamedFiles = true) {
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
    calls.unnamedFilesRefused = !unnamedFiles;
    std::string result;
    {
      const Armed armed;
      result = Outcome(WriteSettings(path, record));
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
  // Whether, within `seconds`, the save has finished or waits for a lock that another process holds
  // (the system lists such a wait in /proc/locks, marked "->").
  bool FinishesOrWaitsForALock(int seconds) {
    const std::string waiting = " " + std::to_string(child_) + " ";
    for (int tick = 0; tick < seconds * 100; ++tick) {
      pollfd finished{outcome_.Get(), POLLIN, 0};
      if (::poll(&finished, 1, 0) == 1) return true;
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(waiting) != std::string::npos) return true;
      }
      ::usleep(10000);
    }
    return false;
  }

 private:
  pid_t child_ = -1;
  FileDescriptor paused_;
  FileDescriptor resume_;
  FileDescriptor outcome_;
};

// A run that dies part-way through its save leaves a temporary file; the next save removes it, so
// however many runs die, one leftover at most is ever there. Where the file system makes unnamed
// files, a run that dies before its new file is complete leaves nothing named at all.
struct DeadRunCase {
  const char* name;
  Call killedBefore;
  bool unnamedFiles;
  std::size_t entriesAfterDeath;
};
void PrintTo(const DeadRunCase& row, std::ostream* out) { *out << row.name; }

class SettingsDeadRunTest : public SettingsFileTest, public testing::WithParamInterface<DeadRunCase> {};

TEST_P(SettingsDeadRunTest, LeftoverIsRemovedByTheNextSave) {
  Put(OlderSettings);
  for (int run = 0; run < 3; ++run) {
    PausedSave dying(path_, Defaults, GetParam().killedBefore, GetParam().unnamedFiles);
    ASSERT_TRUE(dying.WaitUntilPaused());
    dying.Kill();
    ASSERT_EQ(Entries(folder_).size(), GetParam().entriesAfterDeath) << "after dead run " << run;
  }
  EXPECT_EQ(Get(), OlderSettings);
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsDeadRunTest,
    testing::Values(DeadRunCase{"killed_before_the_write", Call::Write, false, 2},
                    DeadRunCase{"killed_between_write_and_rename", Call::Rename, false, 2},
                    DeadRunCase{"unnamed_killed_before_the_write", Call::Write, true, 1},
                    DeadRunCase{"unnamed_killed_between_write_and_rename", Call::Rename, true, 2}),
    [](const auto& row) { return std::string(row.param.name); });

// Another running instance's save in progress is never touched: it completes after this one.
TEST_F(SettingsFileTest, SaveInProgressElsewhereIsLeftAlone) {
  Put(OlderSettings);
  SettingsRecord other = Defaults;
  other.WindowTop = 77;
  PausedSave elsewhere(path_, other, Call::Rename);
  ASSERT_TRUE(elsewhere.WaitUntilPaused());
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Get(), DefaultFile);
  EXPECT_EQ(elsewhere.Resume(), "saved");
  SettingsRecord stored;
  ReadSettings(path_, stored);
  EXPECT_EQ(stored.WindowTop, 77);
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

// Two copies of the program saving at once over a file that cannot be read: "<file>.bad" holds the
// bytes that could not be read, never the other copy's new settings. The first copy is held just
// before it reads the old file; the second runs meanwhile, as far as it may.
TEST_F(SettingsFileTest, TwoCopiesKeepTheUnreadableBytes) {
  const std::string damaged = "\xEF\xBB\xBF" + DefaultFile;
  Put(damaged);
  SettingsRecord first = Defaults;
  first.WindowTop = 77;
  SettingsRecord second = Defaults;
  second.WindowTop = 88;
  PausedSave held(path_, first, Call::Read);
  ASSERT_TRUE(held.WaitUntilPaused());
  PausedSave running(path_, second, std::nullopt);
  ASSERT_TRUE(running.FinishesOrWaitsForALock(10));

  EXPECT_EQ(held.Resume(), "saved");
  EXPECT_EQ(running.Report(), "saved");
  EXPECT_EQ(ReadBytes(path_ + ".bad"), damaged);
  SettingsRecord stored;
  EXPECT_FALSE(ReadSettings(path_, stored).Failure);
  EXPECT_TRUE(stored.WindowTop == 77 || stored.WindowTop == 88) << stored.WindowTop;
  EXPECT_EQ(Entries(folder_), (Names{"parvion.fig", "parvion.fig.bad"}));
}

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
