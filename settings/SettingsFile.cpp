#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

#include "NumberText.h"

namespace parvion {

namespace {

std::string IoMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

// The system's error numbers in the file's I/O error codes.
int IoCode(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return error;
  }
}

std::string SystemFailure(int error) { return IoMessage(IoCode(error)); }

// An open file descriptor, closed on every path.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Reports the error of the close itself, which can be where a delayed write fails.
  int Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Reads fields the way the file was always read: numbers as tokens that may span lines,
// the text field as the rest of its line, and the rest of each field's line skipped.
class FieldReader {
 public:
  explicit FieldReader(std::string contents) : contents_(std::move(contents)) {}

  // Empty at the end of the file: the number then reads as 0.
  std::string Token(std::size_t maxLength) {
    while (pos_ < contents_.size() && static_cast<unsigned char>(contents_[pos_]) <= 32) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < contents_.size() && static_cast<unsigned char>(contents_[pos_]) > 32 &&
           pos_ - start < maxLength) {
      ++pos_;
    }
    return contents_.substr(start, pos_ - start);
  }

  std::string RestOfLine() {
    const std::size_t start = pos_;
    while (pos_ < contents_.size() && contents_[pos_] != '\r' && contents_[pos_] != '\n') ++pos_;
    return contents_.substr(start, pos_ - start);
  }

  void SkipLine() {
    const std::size_t lineFeed = contents_.find('\n', pos_);
    pos_ = lineFeed == std::string::npos ? contents_.size() : lineFeed + 1;
  }

 private:
  std::string contents_;
  std::size_t pos_ = 0;
};

constexpr std::size_t IntegerTokenLength = 32;
constexpr std::size_t RealTokenLength = 64;

std::optional<std::int32_t> ReadInteger(FieldReader& reader) {
  const std::string token = reader.Token(IntegerTokenLength);
  reader.SkipLine();
  if (token.empty()) return 0;
  const IntegerParse parsed = ParseInteger(token);
  if (parsed.ErrorPos != 0) return std::nullopt;
  return parsed.Value;
}

std::optional<long double> ReadReal(FieldReader& reader) {
  const std::string token = reader.Token(RealTokenLength);
  reader.SkipLine();
  if (token.empty()) return 0.0L;
  const RealParse parsed = ParseReal(token);
  if (parsed.ErrorPos != 0) return std::nullopt;
  return parsed.Value;
}

bool WriteAll(int fd, const std::string& data, int& error) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Contents(const SettingsRecord& record) {
  const std::string eol = "\r\n";
  return FormatInteger(record.WindowTop) + eol + FormatInteger(record.WindowLeft) + eol +
         FormatFileReal(record.ParValue) + eol + FormatFileReal(record.CouponRate) + eol +
         FormatInteger(record.PaymentFrequency) + eol + record.MaturityText + eol +
         FormatFileReal(record.MarketRate) + eol;
}

// The new file gets the old one's permissions, or the ones a plain create would have given.
mode_t NewFileMode(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<std::string> ReplaceFile(const std::string& path, const std::string& contents) {
  std::string temporary = path + ".XXXXXX";
  FileHandle file(::mkstemp(temporary.data()));
  if (!file.IsOpen()) {
    // A folder that does not exist is a bad path, not a missing file.
    return IoMessage(errno == ENOENT ? 3 : IoCode(errno));
  }
  const auto abandon = [&](int error) {
    file.Close();
    ::unlink(temporary.c_str());
    return SystemFailure(error);
  };
  int error = 0;
  if (!WriteAll(file.Get(), contents, error)) return abandon(error);
  if (::fchmod(file.Get(), NewFileMode(path)) != 0 || ::fsync(file.Get()) != 0) return abandon(errno);
  if ((error = file.Close()) != 0) return abandon(error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return abandon(errno);
  return std::nullopt;
}

}  // namespace

std::string SettingsPathFor(const std::string& executablePath) {
  std::filesystem::path path(executablePath);
  path.replace_extension(".fig");
  return path.string();
}

SettingsRead ReadSettings(const std::string& path) {
  SettingsRead result;
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    if (errno != ENOENT) result.Failure = SystemFailure(errno);
    return result;
  }
  std::string contents;
  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.Failure = SystemFailure(errno);
      return result;
    }
    contents.append(buffer.data(), static_cast<std::size_t>(n));
  }
  file.Close();

  FieldReader reader(std::move(contents));
  SettingsRecord& record = result.Record;
  const auto integer = [&reader](std::int32_t& field) {
    const auto value = ReadInteger(reader);
    if (value) field = *value;
    return value.has_value();
  };
  const auto real = [&reader](long double& field) {
    const auto value = ReadReal(reader);
    if (value) field = *value;
    return value.has_value();
  };
  const std::array<std::function<bool()>, SettingsFieldCount> fields = {
      [&] { return integer(record.WindowTop); },
      [&] { return integer(record.WindowLeft); },
      [&] { return real(record.ParValue); },
      [&] { return real(record.CouponRate); },
      [&] { return integer(record.PaymentFrequency); },
      [&] {
        record.MaturityText = reader.RestOfLine();
        reader.SkipLine();
        return true;
      },
      [&] { return real(record.MarketRate); },
  };
  for (const auto& readField : fields) {
    if (!readField()) {
      result.Failure = IoMessage(106);
      break;
    }
    ++result.FieldsRead;
  }
  return result;
}

std::string ReplacementMaturityText(const Clock& clock) { return FormatDate(clock.Today() + 3653); }

SettingsWrite WriteSettings(const std::string& path, const SettingsRecord& record, const Clock& clock) {
  SettingsWrite result;
  SettingsRecord written = record;
  try {
    result.MaturityDate = ParseDate(record.MaturityText, clock.CurrentYear());
  } catch (const ConvertError&) {
    written.MaturityText = ReplacementMaturityText(clock);
  }
  result.MaturityText = written.MaturityText;
  result.Failure = ReplaceFile(path, Contents(written));
  return result;
}

}  // namespace parvion
