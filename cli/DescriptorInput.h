// SPDX-License-Identifier: MIT
#pragma once

#include <streambuf>

namespace parvion {

// A file descriptor to read in chunks: a read of many bytes returns what has arrived, once some
// has, instead of waiting until it can fill the request, so that rows piped in one by one can be
// answered one by one. A read that fails throws std::system_error.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int descriptor) : descriptor_(descriptor) {}

 protected:
  std::streamsize xsgetn(char* data, std::streamsize size) override;
  int_type underflow() override;

 private:
  std::streamsize ReadOnce(char* data, std::streamsize size);

  int descriptor_;
  char byte_ = 0;  // what underflow read
};

}  // namespace parvion
