// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "NewFile.h"

namespace parvion {

// A file written as a new file beside its target, which takes the target's place only once
// complete: until Commit the target is what it was (or absent), whatever becomes of the process.
// The new file is removed when the object goes without a Commit, and when SIGTERM, SIGINT, SIGHUP or
// SIGPIPE ends the process meanwhile (until the rename, its flush to the disk included); one that
// SIGKILL leaves (".NAME.xxxxxx.tmp" beside NAME) the next run writing NAME removes.
class OutputFile {
 public:
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Why the new file could not be made: the system's words.
  const std::optional<std::string>& Failure() const { return failure_; }
  std::ostream& Stream() { return stream_; }
  // Flushes the file to the disk and renames it over the target: why not, when it cannot.
  std::optional<std::string> Commit();

 private:
  // Writes straight to the file's descriptor; a failed write fails the stream.
  class Buffer : public std::streambuf {
   public:
    void Use(int fd) { fd_ = fd; }
    int Error() const { return error_; }  // the first write's that failed; 0 for none

   protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int_type overflow(int_type c) override;

   private:
    int fd_ = -1;
    int error_ = 0;
  };

  std::string target_;
  NewFile file_;
  std::optional<std::string> failure_;
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace parvion
