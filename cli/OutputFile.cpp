// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace parvion {

namespace {

// The new file that a signal ending the process removes first: a copy the handler can read.
char pendingName[PATH_MAX];
volatile sig_atomic_t pending = 0;
// SIGPIPE too: standard error may be a pipe that an engine stopping its jobs closes.
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

extern "C" void RemovePending(int signal) {
  if (pending != 0) ::unlink(pendingName);
  // The handler is reset as it runs: the signal, raised again, ends the process as it would have.
  ::raise(signal);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : EndingSignals) sigaddset(&set, signal);
  return set;
}

// The ending signals held back while the new file is made and its name handed to the handler: one
// that arrives meanwhile is delivered once the handler can remove the file.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t set = EndingSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

void RemoveOnSignal(const std::string& name) {
  if (name.size() >= sizeof pendingName) return;
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  pending = 1;
  struct sigaction action {};
  action.sa_handler = RemovePending;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  action.sa_mask = EndingSet();
  for (const int signal : EndingSignals) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)), file_(target_), stream_(&buffer_) {
  const HeldSignals held;
  if (const FileResult made = file_.Create()) {
    failure_ = made->Detail;
    stream_.setstate(std::ios::badbit);
    return;
  }
  buffer_.Use(file_.Fd());
  RemoveOnSignal(file_.Name());
}

OutputFile::~OutputFile() { pending = 0; }

std::optional<std::string> OutputFile::Commit() {
  stream_.flush();
  if (failure_) return failure_;
  if (!stream_) return Failed(buffer_.Error(), "Writing " + target_).Detail;
  // Until the rename a signal still removes the file, flushing to the disk (which can take long)
  // included; after it, the name it would remove is gone.
  const FileResult replaced = file_.Commit();
  pending = 0;
  if (replaced) return replaced->Detail;
  return std::nullopt;
}

std::streamsize OutputFile::Buffer::xsputn(const char* data, std::streamsize size) {
  if (error_ == 0) error_ = WriteAll(fd_, std::string_view(data, static_cast<std::size_t>(size)));
  return error_ == 0 ? size : 0;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace parvion
