/*
 * Turns a failure into the short text a user sees. SystemFailure groups the system's error numbers
 * under the code that fits them and takes the words from IoMessage, so each message is spelled in
 * one place. Error numbers with no matching code keep their own number in the text.
 */
#include "IoFailure.h"

#include <cerrno>

namespace parvion {

std::string IoMessage(IoCode code) {
  switch (code) {
    case IoCode::FileNotFound:
      return "File not found";
    case IoCode::InvalidFilename:
      return "Invalid filename";
    case IoCode::TooManyOpenFiles:
      return "Too many open files";
    case IoCode::FileAccessDenied:
      return "File access denied";
    case IoCode::ReadBeyondEndOfFile:
      return "Read beyond end of file";
    case IoCode::DiskFull:
      return "Disk full";
    case IoCode::InvalidNumericInput:
      return "Invalid numeric input";
  }
  return "I/O error " + std::to_string(static_cast<int>(code));
}

std::string SystemFailure(int error) {
  switch (error) {
    case ENOENT:
      return IoMessage(IoCode::FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return IoMessage(IoCode::InvalidFilename);
    case EMFILE:
    case ENFILE:
      return IoMessage(IoCode::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENXIO:  // a socket, or a device with no driver: not a file the program may use
      return IoMessage(IoCode::FileAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoMessage(IoCode::DiskFull);
    default:
      // The number stays the system's, not an IoCode: EIO, 5 on Linux, gives "I/O error 5", though
      // FileAccessDenied is also 5.
      return "I/O error " + std::to_string(error);
  }
}

}  // namespace parvion
