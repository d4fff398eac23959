// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DayBasis.h"
#include "SettingsLocation.h"

namespace parvion {

// The seven lines of the settings file, in file order, then the method of an eighth line.
struct SettingsRecord {
  std::int32_t WindowTop = 0;
  std::int32_t WindowLeft = 0;
  long double ParValue = 0;
  long double CouponRate = 0;
  std::int32_t PaymentFrequency = 0;
  std::string MaturityText;
  long double MarketRate = 0;
  // Line 8, "market N" with the day-count basis numbered N; the estimate writes no line 8, so its
  // file is the seven lines every earlier build writes and reads, and a file without one reads as it.
  bool MarketMethod = false;
  parvion::DayBasis DayBasis = DefaultDayBasis;
};

constexpr int SettingsFieldCount = 7;  // the fields FieldsRead counts; the method's line comes after

// A field, with the blank lines before it and the rest of its line, fits in this many bytes; a
// longer one is damage. Only the start of a file is ever read, however long the file.
constexpr std::size_t SettingsFieldLimit = 4096;
constexpr std::size_t SettingsReadLimit = (SettingsFieldCount + 1) * SettingsFieldLimit + 1;

// A failure's Detail names the file and the step that failed, for the user to act on.
struct SettingsRead {
  int FieldsRead = 0;  // leading fields of the record that now hold what the file says
  std::optional<std::string> Failure;
  std::string Detail;
  // The contents, not empty, end before the last field (cut short, or lines ended by CR alone):
  // the fields from there read as 0 and no failure, but a save keeps the file as damaged.
  bool CutShort = false;
};

struct SettingsWrite {
  std::optional<std::string> Failure;
  std::string Detail;
};

// The longest maturity text line 6 holds; its line's CR LF fit beside it.
constexpr std::size_t MaturityTextLength = SettingsFieldLimit - 2;

// Puts the fields from the start of a file's contents into record, in file order, up to the first
// that fails; the fields after it keep what record held. A line holding a zero byte cannot be read.
// Once the seven are read, a method line that cannot be read is a failure with all seven counted,
// and the record holds the estimate. Nothing beyond SettingsReadLimit bytes matters.
SettingsRead ParseSettings(std::string_view contents, SettingsRecord& record);

// A missing file reads no fields and is no failure. Only a regular file is read, and links are
// followed as LoadFile says.
SettingsRead ReadSettings(const std::string& path, SettingsRecord& record);

// Writes the record as it is, as SaveFile says; its maturity text must fit its line
// (MaturityTextLength) and hold no line end or zero byte. A file that does not read cleanly, or
// was cut short, is first kept beside it as "<file>.bad".
SettingsWrite WriteSettings(const std::string& path, const SettingsRecord& record);

// The same for a location: the user's own file, else the site's default, is read; the save goes
// to the user's file, its folder made first.
SettingsRead ReadSettings(const SettingsLocation& location, SettingsRecord& record);
SettingsWrite WriteSettings(const SettingsLocation& location, const SettingsRecord& record);

}  // namespace parvion
