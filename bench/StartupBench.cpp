// SPDX-License-Identifier: MIT
// Times two programs from their start to their first paint, in ABBA quads with an A/A control.
//   startup_bench MIN_QUADS MAX_QUADS OURS FLOOR
// Each program gets PARVION_LAUNCHED_NS, the steady clock's reading just before it is started,
// and prints the nanoseconds to its first paint as it leaves (bench/FirstPaint.h); what the
// programs write to standard error is dropped. Prints medians:
//   wall_ms <ours> <floor> <ratio> <low> <high> <control> <quads>
//                                              the ratio's 95% interval; the control: ours against ours
//   cpu_ms <ours> <floor>                      user and system time of the whole process
//   peak_kib <ours> <floor>                    peak resident memory
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Abba.h"

extern char** environ;

namespace {

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  double peakKiB = 0;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "startup_bench: %s\n", message.c_str());
  std::exit(1);
}

double Milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

Run Start(const std::string& program) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) Fail("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
  char launched[64];
  environment.push_back(launched);
  environment.push_back(nullptr);
  char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};

  pid_t child = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::snprintf(launched, sizeof launched, "PARVION_LAUNCHED_NS=%lld",
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned != 0) Fail("cannot start " + program);

  std::string printed;
  char buffer[64];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      printed.empty())
    Fail(program + " did not report its first paint");
  return {std::strtod(printed.c_str(), nullptr) / 1e6,
          Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss)};
}

// Starts one program each time it is called and returns the milliseconds to its first paint,
// keeping what else each run cost.
class Program {
 public:
  explicit Program(std::string path) : path_(std::move(path)) {}
  double operator()() {
    const Run run = Start(path_);
    cpuMs_.push_back(run.cpuMs);
    peakKiB_.push_back(run.peakKiB);
    return run.wallMs;
  }
  double CpuMs() const { return Median(cpuMs_); }
  double PeakKiB() const { return Median(peakKiB_); }

 private:
  std::string path_;
  std::vector<double> cpuMs_;
  std::vector<double> peakKiB_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 5) Fail("usage: startup_bench MIN_QUADS MAX_QUADS OURS FLOOR");
  Program ours(argv[3]);
  Program floor(argv[4]);
  Program oursAgain(argv[3]);
  // The first runs load the libraries from disk.
  for (int i = 0; i < 3; ++i) {
    Start(argv[3]);
    Start(argv[4]);
  }
  const AbbaFigures wall = CompareAbba(std::atoi(argv[1]), std::atoi(argv[2]), std::ref(ours),
                                       std::ref(floor), std::ref(oursAgain));
  std::printf("wall_ms %.1f %.1f %.3f %.3f %.3f %.3f %d\n", wall.a, wall.b, wall.ratio, wall.low, wall.high,
              wall.control, wall.quads);
  std::printf("cpu_ms %.1f %.1f\n", ours.CpuMs(), floor.CpuMs());
  std::printf("peak_kib %.0f %.0f\n", ours.PeakKiB(), floor.PeakKiB());
  return 0;
}
