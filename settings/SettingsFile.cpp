// SPDX-License-Identifier: MIT
#include "SettingsFile.h"

#include <algorithm>
#include <cerrno>

#include "FileSystem.h"
#include "NumberText.h"

namespace parvion {

namespace {

constexpr const char* InvalidNumericInput = "Invalid numeric input";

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
  if (record.MarketMethod) contents += "market " + FormatInteger(Number(record.DayBasis)) + eol;
  return contents;
}

// The method from what follows line 7's number: the rest of that line, then line 8, "estimate" or
// "market N" with the number N of a basis. No line 8, or only blanks, is the estimate; so is a line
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
  if ((end == bytes.size() && cut) || bytes.substr(0, end).find('\0') != std::string_view::npos) return false;
  std::string_view line = bytes.substr(start, end - start);
  while (IsBlank(line.back())) line.remove_suffix(1);
  if (line == "estimate") return true;
  constexpr std::string_view market = "market";
  if (!line.starts_with(market) || line.size() == market.size() || !IsBlank(line[market.size()]))
    return false;
  line.remove_prefix(market.size());
  while (IsBlank(line.front())) line.remove_prefix(1);
  const IntegerParse number = ParseInteger(line);
  const std::optional<DayBasis> basis = DayBasisNumbered(number.Value);
  if (line.size() > 32 || number.ErrorPos != 0 || !basis) return false;
  record.MarketMethod = true;
  record.DayBasis = *basis;
  return true;
}

// The save judges an old file as a load reads it; one cut short counts as damaged.
bool ReadsCleanly(std::string_view start) {
  SettingsRecord record;
  const SettingsRead read = ParseSettings(start, record);
  return !read.Failure && !read.CutShort;
}

constexpr FileFormat SettingsFormat{SettingsReadLimit, ReadsCleanly};

}  // namespace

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
    // A zero byte is no text: a line that holds one was damaged (a disk that lost its blocks).
    read = read && bytes.substr(0, bytes.find('\n', end)).find('\0') == std::string_view::npos;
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
  if (const FileResult failed = LoadFile(path, SettingsFormat, start)) {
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
  const FileResult failed = SaveFile(path, Contents(record), SettingsFormat);
  if (!failed) return {};
  // In a save, a name that is not there is a folder that is not there: a bad path, no missing file.
  return {IoMessage(failed->Error == ENOENT ? ENOTDIR : failed->Error), failed->Detail};
}

SettingsRead ReadSettings(const SettingsLocation& location, SettingsRecord& record) {
  const std::string path = PathToRead(location);
  return path.empty() ? SettingsRead{} : ReadSettings(path, record);
}

SettingsWrite WriteSettings(const SettingsLocation& location, const SettingsRecord& record) {
  if (const FileResult failed = MakeSettingsFolder(location))
    return {IoMessage(failed->Error), failed->Detail};
  return WriteSettings(location.Path, record);
}

}  // namespace parvion
