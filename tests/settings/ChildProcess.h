// SPDX-License-Identifier: MIT
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileDescriptor.h"

namespace parvion {

// Runs `body` in a forked child and returns the text it returned, or how the child ended without
// one. The child is stopped after `seconds`, so a call that hangs fails its test, never the run.
inline std::string InChild(const std::function<std::string()>& body, unsigned seconds = 20) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    readEnd.Close();
    ::alarm(seconds);
    const std::string result = body();
    const bool written =
        ::write(writeEnd.Get(), result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  writeEnd.Close();
  std::string result;
  char buffer[512];
  ssize_t n = 0;
  while ((n = RetryInterrupted([&] { return ::read(readEnd.Get(), buffer, sizeof buffer); })) > 0) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  return result;
}

struct UnprivilegedUser {
  uid_t User;
  gid_t Group;
};

// The user nobody in the group nogroup, when this process may become them: it runs as root, as CI
// does. The permission tests act as this user, since root may write any file.
inline std::optional<UnprivilegedUser> Nobody() {
  const passwd* user = ::getpwnam("nobody");
  const group* group = ::getgrnam("nogroup");
  if (::geteuid() != 0 || user == nullptr || group == nullptr) return std::nullopt;
  return UnprivilegedUser{user->pw_uid, group->gr_gid};
}

// A second unprivileged user, with no account: the first user id below nobody's that none has.
inline std::optional<UnprivilegedUser> AnotherUser() {
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) return std::nullopt;
  uid_t user = nobody->User - 1;
  while (user > 1000 && ::getpwuid(user) != nullptr) --user;
  return UnprivilegedUser{user, nobody->Group};
}

// Gives this process (a child) mount points of its own, so that it may hide or replace a system
// folder that the rest of the machine goes on seeing. False where it may not (it needs root).
inline bool OwnMountPoints() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `body` in a child process as `user`, a member of `groups` besides its own group.
inline std::string AsUser(const UnprivilegedUser& user, const std::vector<gid_t>& groups,
                          const std::function<std::string()>& body) {
  return InChild([&] {
    if (::setgroups(groups.size(), groups.data()) != 0 ||
        ::setresgid(user.Group, user.Group, user.Group) != 0 ||
        ::setresuid(user.User, user.User, user.User) != 0) {
      return std::string("could not become the user");
    }
    return body();
  });
}

}  // namespace parvion
