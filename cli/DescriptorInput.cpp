// SPDX-License-Identifier: MIT
#include "DescriptorInput.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace parvion {

std::streamsize DescriptorInput::ReadOnce(char* data, std::streamsize size) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, data, static_cast<std::size_t>(size));
    if (got >= 0) return got;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
  }
}

std::streamsize DescriptorInput::xsgetn(char* data, std::streamsize size) {
  if (size <= 0) return 0;
  // A byte that underflow has read goes first, alone: more might not have arrived.
  if (gptr() < egptr()) {
    *data = *gptr();
    gbump(1);
    return 1;
  }
  return ReadOnce(data, size);
}

DescriptorInput::int_type DescriptorInput::underflow() {
  if (ReadOnce(&byte_, 1) == 0) return traits_type::eof();
  setg(&byte_, &byte_, &byte_ + 1);
  return traits_type::to_int_type(byte_);
}

}  // namespace parvion
