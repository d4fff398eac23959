// SPDX-License-Identifier: MIT
#include "SettingsFile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>

#include "FileSystem.h"
#include "NumberText.h"

namespace parvion {

namespace {

constexpr const char* InvalidNumericInput = "Invalid numeric input";

// The message of the I/O error code that means what the system's error number does, or "I/O error
// N" with the system's own number N where none does.
std::string IoMessage(int error) {
  static const std::map<int, const char*> messages = {
      {ENOENT, "File not found"},      {ENOTDIR, "Invalid filename"},  {ENAMETOOLONG, "Invalid filename"},
      {EINVAL, "Invalid filename"},    {ELOOP, "Invalid filename"},    {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"}, {EACCES, "File access denied"}, {EPERM, "File access denied"},
      {EISDIR, "File access denied"},  {EROFS, "File access denied"},  {ETXTBSY, "File access denied"},
      {ENXIO, "File access denied"},  // a socket, or a device with no driver
      {ENOSPC, "Disk full"},           {EDQUOT, "Disk full"},          {EFBIG, "Disk full"}};
  const auto known = messages.find(error);
  return known != messages.end() ? known->second : "I/O error " + std::to_string(error);
}

// A number field's token into `field`; the end of the file reads as 0.
template <typename Number, typename Parsed>
bool ReadNumber(std::string_view token, std::size_t maxLength, Parsed (*parse)(std::string_view),
                Number& field) {
  if (token.size() > maxLength) return false;
  const Parsed parsed = token.empty() ? Parsed{0, 0} : parse(token);
  if (parsed.ErrorPos != 0) return false;
  field = parsed.Value;
  return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Contents(const SettingsRecord& record) {
  const std::string eol = "\r\n";
  std::string contents = FormatInteger(record.WindowTop) + eol + FormatInteger(record.WindowLeft) + eol +
                         FormatFileReal(record.ParValue) + eol + FormatFileReal(record.CouponRate) + eol +
                         FormatInteger(record.PaymentFrequency) + eol + record.MaturityText + eol +
                         FormatFileReal(record.MarketRate) + eol;
  if (record.MarketMethod) contents += "market " + FormatInteger(record.DayBasis) + eol;
  return contents;
}

// The method from what follows line 7's number: the rest of that line, then line 8, "estimate" or
// "market N" with a basis N from 0 to 4. No line 8, or only blanks, is the estimate; so is a line
// that cannot be read, which fails.
bool ReadMethodLine(std::string_view afterRate, SettingsRecord& record) {
  record.MarketMethod = false;
  const std::size_t lineFeed = afterRate.find('\n');
  if (lineFeed == std::string_view::npos) return true;
  const std::string_view rest = afterRate.substr(lineFeed + 1);
  const std::string_view bytes = rest.substr(0, SettingsFieldLimit);
  const auto start =
      static_cast<std::size_t>(std::find_if_not(bytes.begin(), bytes.end(), IsBlank) - bytes.begin());
  // Blank to the end of its bytes (a file padded with zero bytes) is no method line either.
  if (start == bytes.size()) return true;
  const bool cut = rest.size() > SettingsFieldLimit;
  const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
  if (end == bytes.size() && cut) return false;
  std::string_view line = bytes.substr(start, end - start);
  while (IsBlank(line.back())) line.remove_suffix(1);
  if (line == "estimate") return true;
  constexpr std::string_view market = "market";
  if (!line.starts_with(market) || line.size() == market.size() || !IsBlank(line[market.size()]))
    return false;
  line.remove_prefix(market.size());
  while (IsBlank(line.front())) line.remove_prefix(1);
  const IntegerParse basis = ParseInteger(line);
  if (line.size() > 32 || basis.ErrorPos != 0 || basis.Value < 0 || basis.Value > 4) return false;
  record.MarketMethod = true;
  record.DayBasis = basis.Value;
  return true;
}

// The old file is judged as a load would read it; one that cannot even be read, or that was cut
// short, counts as damaged.
bool ReadsBadly(int fd) {
  std::string start;
  SettingsRecord record;
  if (ReadStart(fd, SettingsReadLimit, start) != 0) return true;
  const SettingsRead read = ParseSettings(start, record);
  return read.Failure.has_value() || read.CutShort;
}

FileResult Save(const std::string& path, const std::string& contents) {
  if (path.empty()) return FileError{EINVAL, "The running program's file could not be found"};
  std::string target;
  if (FileResult failed = FollowLinks(path, target)) return failed;
  // Locked until the new file is in place: two copies of the program closing together take turns
  // in judging, keeping and writing it, the later one's values last.
  FileDescriptor old;
  if (FileResult failed = OpenLocked(target, old)) return failed;
  const std::string kept = target + ".bad";
  const bool damaged = old.IsOpen() && ReadsBadly(old.Get());
  // What a load could not read is the user's to recover: kept whole, and without that copy the
  // file is not replaced. Kept as late as the file allows, so that a save that fails (a full disk)
  // leaves an older copy as it was too.
  const int oldFile = old.Get();
  const auto keepDamaged = [&]() -> FileResult {
    if (!damaged) return std::nullopt;
    FileResult failed = CopyFile(oldFile, kept);
    if (failed) failed->Detail = "Keeping the unreadable file as " + kept + "\n" + failed->Detail;
    return failed;
  };
  return ReplaceFile(target, std::move(old), contents, keepDamaged);
}

}  // namespace

std::string ExecutablePath() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  // A program file replaced while it runs (an upgrade) is named with this mark; the settings stay
  // beside the name it was started as.
  constexpr std::string_view replaced = " (deleted)";
  if (path.ends_with(replaced) && ::access(path.c_str(), F_OK) != 0)
    path.resize(path.size() - replaced.size());
  return path;
}

std::string SettingsPathFor(const std::string& executablePath) {
  if (executablePath.empty()) return {};
  return std::filesystem::path(executablePath).replace_extension(".fig").string();
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

SettingsRead ParseSettings(std::string_view contents, SettingsRecord& record) {
  std::int32_t* const integers[] = {
      &record.WindowTop, &record.WindowLeft, nullptr, nullptr, &record.PaymentFrequency, nullptr, nullptr};
  long double* const reals[] = {nullptr, nullptr, &record.ParValue,  &record.CouponRate,
                                nullptr, nullptr, &record.MarketRate};
  const std::string_view whole = contents;
  SettingsRead result;
  std::string_view afterRate;
  for (int field = 0; field < SettingsFieldCount; ++field) {
    // A field is looked for within its own bytes: running into their end, not the file's, fails it.
    const std::string_view bytes = contents.substr(0, SettingsFieldLimit);
    const bool cut = contents.size() > SettingsFieldLimit;
    std::size_t end = 0;
    bool read = false;
    if (field == 5) {  // the text: the rest of its line
      end = std::min(bytes.find_first_of("\r\n"), bytes.size());
      read = end < bytes.size() || !cut;
      if (read) record.MaturityText = bytes.substr(0, end);
    } else {  // a number: a token, after any blank lines
      const auto start =
          static_cast<std::size_t>(std::find_if_not(bytes.begin(), bytes.end(), IsBlank) - bytes.begin());
      end =
          static_cast<std::size_t>(std::find_if(bytes.begin() + start, bytes.end(), IsBlank) - bytes.begin());
      const std::string_view token = bytes.substr(start, end - start);
      result.CutShort = token.empty() && !whole.empty();  // no token: the contents have ended
      read = (end < bytes.size() || !cut) &&
             (integers[field] != nullptr ? ReadNumber(token, 32, ParseInteger, *integers[field])
                                         : ReadNumber(token, 64, ParseReal, *reals[field]));
    }
    if (read && field + 1 == SettingsFieldCount) afterRate = contents.substr(end);
    // The rest of the line is skipped; what follows the last field is the method's.
    if (read && field + 1 < SettingsFieldCount) {
      const std::size_t lineFeed = bytes.find('\n', end);
      read = lineFeed != std::string_view::npos || !cut;
      contents = lineFeed == std::string_view::npos ? std::string_view() : contents.substr(lineFeed + 1);
    }
    if (!read) {
      result.Failure = InvalidNumericInput;
      break;
    }
    ++result.FieldsRead;
  }
  if (result.FieldsRead == SettingsFieldCount && !ReadMethodLine(afterRate, record))
    result.Failure = InvalidNumericInput;
  return result;
}

SettingsRead ReadSettings(const std::string& path, SettingsRecord& record) {
  std::optional<std::string> start;
  if (const FileResult failed = ReadFileStart(path, SettingsReadLimit, start)) {
    return {0, IoMessage(failed->Error), failed->Detail};
  }
  if (!start) return {};
  SettingsRead read = ParseSettings(*start, record);
  if (read.Failure && read.FieldsRead == SettingsFieldCount) {
    read.Detail = "Reading " + path + ": line 8, the method, cannot be read";
  } else if (read.Failure) {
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
