#include "SettingsFile.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>

#include "FileSystem.h"
#include "NumberText.h"

namespace parvion {

namespace {

constexpr std::size_t IntegerTokenLength = 32;
constexpr std::size_t RealTokenLength = 64;
constexpr const char* InvalidNumericInput = "Invalid numeric input";

// The message of the I/O error code that means what the system's error number does, or "I/O error
// N" with the system's own number N where none does.
std::string IoMessage(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENXIO:  // a socket, or a device with no driver: not a file the program may use
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(error);
  }
}

// Reads fields the way the file was always read: numbers as tokens that may span lines, the text
// field as the rest of its line, and the rest of each field's line skipped. A field that runs past
// its limit reads as nothing (nullopt), and nothing after it is looked at.
class FieldReader {
 public:
  explicit FieldReader(std::string_view contents) : contents_(contents) {}

  void BeginField() { limit_ = pos_ + SettingsFieldLimit; }

  // Empty at the end of the file: the number then reads as 0. A token longer than `maxLength`
  // is no number at all.
  std::optional<std::string_view> Token(std::size_t maxLength) {
    At at;
    while ((at = Where()) == At::Byte && static_cast<unsigned char>(contents_[pos_]) <= 32) ++pos_;
    if (at == At::Limit) return std::nullopt;
    const std::size_t start = pos_;
    while ((at = Where()) == At::Byte && static_cast<unsigned char>(contents_[pos_]) > 32) ++pos_;
    if (at == At::Limit || pos_ - start > maxLength) return std::nullopt;
    return contents_.substr(start, pos_ - start);
  }

  std::optional<std::string_view> RestOfLine() {
    const std::size_t start = pos_;
    At at;
    while ((at = Where()) == At::Byte && contents_[pos_] != '\r' && contents_[pos_] != '\n') ++pos_;
    if (at == At::Limit) return std::nullopt;
    return contents_.substr(start, pos_ - start);
  }

  bool SkipLine() {
    At at;
    while ((at = Where()) == At::Byte) {
      if (contents_[pos_++] == '\n') return true;
    }
    return at == At::End;
  }

 private:
  enum class At { Byte, End, Limit };

  // The end of the file comes first: a field may end exactly at its limit when the file does.
  At Where() const {
    if (pos_ >= contents_.size()) return At::End;
    return pos_ < limit_ ? At::Byte : At::Limit;
  }

  std::string_view contents_;
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
};

std::optional<std::int32_t> ReadInteger(FieldReader& reader) {
  const auto token = reader.Token(IntegerTokenLength);
  if (!token) return std::nullopt;
  if (token->empty()) return 0;
  const IntegerParse parsed = ParseInteger(*token);
  if (parsed.ErrorPos != 0) return std::nullopt;
  return parsed.Value;
}

std::optional<long double> ReadReal(FieldReader& reader) {
  const auto token = reader.Token(RealTokenLength);
  if (!token) return std::nullopt;
  if (token->empty()) return 0.0L;
  const RealParse parsed = ParseReal(*token);
  if (parsed.ErrorPos != 0) return std::nullopt;
  return parsed.Value;
}

std::string Contents(const SettingsRecord& record) {
  const std::string eol = "\r\n";
  return FormatInteger(record.WindowTop) + eol + FormatInteger(record.WindowLeft) + eol +
         FormatFileReal(record.ParValue) + eol + FormatFileReal(record.CouponRate) + eol +
         FormatInteger(record.PaymentFrequency) + eol + record.MaturityText + eol +
         FormatFileReal(record.MarketRate) + eol;
}

// The old file is judged as a load would read it; one that cannot even be read counts as damaged.
bool ReadsBadly(int fd) {
  std::string start;
  SettingsRecord record;
  return ReadStart(fd, SettingsReadLimit, start) != 0 || ParseSettings(start, record).Failure.has_value();
}

FileResult Save(const std::string& path, const std::string& contents) {
  if (path.empty()) return FileError{EINVAL, "The running program's file could not be found"};
  std::string target;
  if (FileResult failed = FollowLinks(path, target)) return failed;
  // Locked from here until the old file is no longer needed, so that two copies of the program
  // closing together take turns in judging, keeping and writing it.
  FileDescriptor old;
  if (FileResult failed = OpenLocked(target, old)) return failed;
  if (old.IsOpen()) {
    const std::string kept = target + ".bad";
    RemoveLeftovers(target);
    RemoveLeftovers(kept);
    // What a load could not read is the user's to recover: kept whole, and without that copy the
    // file is not replaced.
    if (ReadsBadly(old.Get())) {
      if (FileResult failed = CopyFile(old.Get(), kept)) {
        failed->Detail = "Keeping the unreadable file as " + kept + "\n" + failed->Detail;
        return failed;
      }
    }
  }
  return ReplaceFile(target, std::move(old), contents);
}

}  // namespace

std::string ExecutablePath() {
  std::optional<std::string> path = ReadLink("/proc/self/exe");
  if (!path) return {};
  // A program file replaced while it runs (an upgrade) is named with this mark; the settings stay
  // beside the name it was started as.
  constexpr std::string_view replaced = " (deleted)";
  if (path->ends_with(replaced) && ::access(path->c_str(), F_OK) != 0) {
    path->resize(path->size() - replaced.size());
  }
  return *path;
}

std::string SettingsPathFor(const std::string& executablePath) {
  if (executablePath.empty()) return {};
  std::filesystem::path path(executablePath);
  path.replace_extension(".fig");
  return path.string();
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

SettingsRead ParseSettings(std::string_view contents, SettingsRecord& record) {
  SettingsRead result;
  FieldReader reader(contents);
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
        const auto text = reader.RestOfLine();
        if (text) record.MaturityText = *text;
        return text.has_value();
      },
      [&] { return real(record.MarketRate); },
  };
  for (std::size_t field = 0; field < fields.size(); ++field) {
    reader.BeginField();
    // The last field's line needs no skipping: nothing after it is read.
    const bool last = field + 1 == fields.size();
    if (!fields[field]() || (!last && !reader.SkipLine())) {
      result.Failure = InvalidNumericInput;
      break;
    }
    ++result.FieldsRead;
  }
  return result;
}

SettingsRead ReadSettings(const std::string& path, SettingsRecord& record) {
  std::optional<std::string> start;
  if (const FileResult failed = ReadFileStart(path, SettingsReadLimit, start)) {
    return {0, IoMessage(failed->Error), failed->Detail};
  }
  if (!start) return {};
  SettingsRead read = ParseSettings(*start, record);
  if (read.Failure) {
    read.Detail = "Reading " + path + ": value " + std::to_string(read.FieldsRead + 1) + " of " +
                  std::to_string(SettingsFieldCount) + " cannot be read";
  }
  return read;
}

SettingsWrite WriteSettings(const std::string& path, const SettingsRecord& record) {
  const FileResult failed = Save(path, Contents(record));
  if (!failed) return {};
  // In a save, a name that is not there is a folder that is not there: a bad path, no missing file.
  return {IoMessage(failed->Error == ENOENT ? ENOTDIR : failed->Error), failed->Detail};
}

}  // namespace parvion
