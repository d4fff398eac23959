// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "FileDescriptor.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"

namespace parvion {
namespace {

// The settings file lies beside the program whatever the program's folder and name are called:
// the path is the file system's own bytes, and always absolute. It is found where /proc is not
// mounted too, and through a link to the program.
struct ProgramPlaceCase {
  const char* name;
  std::string folder;
  std::string program;
  bool startedByRelativePath;
  bool replacedWhileRunning;  // as an upgrade does
  bool withoutProc = false;
  bool startedThroughALink = false;  // a link in the test's folder to the program
};
void PrintTo(const ProgramPlaceCase& row, std::ostream* out) { *out << row.name; }

class ExecutablePathTest : public SettingsFileTest, public testing::WithParamInterface<ProgramPlaceCase> {
 protected:
  // What the program at `program` prints as its settings path.
  std::string SettingsPathOf(const fs::path& program, bool relative, bool replace, bool withoutProc) {
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) return "no pipe";
    FileDescriptor inputRead(input[0]);
    FileDescriptor inputWrite(input[1]);
    FileDescriptor outputRead(output[0]);
    FileDescriptor outputWrite(output[1]);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(inputRead.Get(), STDIN_FILENO);
      ::dup2(outputWrite.Get(), STDOUT_FILENO);
      const std::string started = relative ? "./" + program.filename().string() : program.string();
      if (relative && ::chdir(program.parent_path().c_str()) != 0) ::_exit(126);
      if (withoutProc && (!OwnMountPoints() || ::umount2("/proc", MNT_DETACH) != 0)) {
        const std::string_view refused = "no mount namespace";
        ::_exit(::write(STDOUT_FILENO, refused.data(), refused.size()) > 0 ? 125 : 124);
      }
      ::execl(started.c_str(), started.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    inputRead.Close();
    outputWrite.Close();
    // Replaced only once the child runs it (within 10 s): before its exec, it would start the new file.
    const std::string childProgram = "/proc/" + std::to_string(child) + "/exe";
    std::error_code unreadable;
    for (int wait = 0; replace && wait < 10000 && fs::read_symlink(childProgram, unreadable) != program;
         ++wait) {
      ::usleep(1000);
    }
    if (replace) {
      WriteBytes(program.string() + ".new", "the next version");
      fs::rename(program.string() + ".new", program);
    }
    const char byte = 0;
    std::string printed;
    if (::write(inputWrite.Get(), &byte, 1) == 1) {
      char buffer[512];
      ssize_t n = 0;
      while ((n = ::read(outputRead.Get(), buffer, sizeof buffer)) > 0) printed.append(buffer, n);
    }
    inputWrite.Close();
    ::waitpid(child, nullptr, 0);
    return printed;
  }
};

TEST_P(ExecutablePathTest, SettingsLieBesideTheProgram) {
  const ProgramPlaceCase& c = GetParam();
  const fs::path folder = folder_ / c.folder;
  fs::create_directories(folder);
  const fs::path program = folder / c.program;
  fs::copy_file(PARVION_PATH_PROBE, program);
  const fs::path link = folder_ / "link-to-parvion";
  if (c.startedThroughALink) fs::create_symlink(program, link);

  const std::string path = SettingsPathOf(c.startedThroughALink ? link : program, c.startedByRelativePath,
                                          c.replacedWhileRunning, c.withoutProc);
  if (path == "no mount namespace") GTEST_SKIP() << "a mount namespace needs root";

  EXPECT_EQ(path, program.string() + ".fig");
  EXPECT_EQ(Outcome(WriteSettings(path, Defaults)), "saved");
  EXPECT_EQ(ReadBytes(program.string() + ".fig"), DefaultFile);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExecutablePathTest,
    testing::Values(
        ProgramPlaceCase{"folder_name_not_utf8", "caf\xe9 \xff\xfe", "parvion", false, false},
        ProgramPlaceCase{"started_by_a_relative_path", "bin", "parvion", true, false},
        ProgramPlaceCase{"program_name_of_251_characters", "bin", std::string(251, 'p'), false, false},
        ProgramPlaceCase{"replaced_while_running", "bin", "parvion", false, true},
        ProgramPlaceCase{"proc_not_mounted", "bin", "parvion", false, false, true},
        ProgramPlaceCase{"proc_not_mounted_started_by_a_relative_path", "bin", "parvion", true, false, true},
        ProgramPlaceCase{"started_through_a_link", "bin", "parvion", false, false, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace parvion
