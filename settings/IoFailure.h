#pragma once

#include <string>

namespace parvion {

// The settings file's I/O error codes.
enum class IoCode {
  FileNotFound = 2,
  InvalidFilename = 3,
  TooManyOpenFiles = 4,
  FileAccessDenied = 5,
  ReadBeyondEndOfFile = 100,
  DiskFull = 101,
  InvalidNumericInput = 106,
};

std::string IoMessage(IoCode code);

// A system error number as the message of the code that means the same, or "I/O error N" with the
// system's own number N when no code does.
std::string SystemFailure(int error);

}  // namespace parvion
