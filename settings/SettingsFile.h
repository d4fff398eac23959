#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DateText.h"

namespace parvion {

// The seven lines of the settings file, in file order.
struct SettingsRecord {
  std::int32_t WindowTop = 0;
  std::int32_t WindowLeft = 0;
  long double ParValue = 0;
  long double CouponRate = 0;
  std::int32_t PaymentFrequency = 0;
  std::string MaturityText;
  long double MarketRate = 0;
};

constexpr int SettingsFieldCount = 7;

struct SettingsRead {
  SettingsRecord Record;
  int FieldsRead = 0;  // leading fields of Record that hold what the file says
  std::optional<std::string> Failure;
};

struct SettingsWrite {
  std::string MaturityText;            // what line 6 holds: the record's text or its replacement
  std::optional<double> MaturityDate;  // that text's date when it was usable as written
  std::optional<std::string> Failure;
};

// The executable's path with its extension replaced by ".fig" (appended when it has none).
std::string SettingsPathFor(const std::string& executablePath);

// A missing file reads no fields and is no failure.
SettingsRead ReadSettings(const std::string& path);

// A maturity text that is not a date is replaced by the date 3653 days after today. The new
// contents replace the old file in one rename, so a failed write leaves the old file as it was.
SettingsWrite WriteSettings(const std::string& path, const SettingsRecord& record, const Clock& clock);

// The date 3653 days after today, as the file stores an unusable maturity date.
std::string ReplacementMaturityText(const Clock& clock);

}  // namespace parvion
