// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "DayBasis.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"

namespace parvion {

// The bond worksheet's file: its boxes' texts as typed, the basis chosen and which quote was typed,
// one "name=text" line each, beside the settings file.

// The boxes' names in the file, in the order it is written: the bond's terms, then the three quotes.
inline constexpr std::array<std::string_view, 12> WorksheetTextNames = {
    "par",   "coupon",       "frequency",   "settlement", "maturity", "redemption",
    "issue", "first_coupon", "last_coupon", "yield",      "clean",    "dirty"};
inline constexpr std::size_t WorksheetTextCount = WorksheetTextNames.size();
inline constexpr std::size_t FirstQuoteName = 9;  // "yield", then "clean" and "dirty"

struct WorksheetRecord {
  // By the names above; nothing for a name the file does not hold.
  std::array<std::optional<std::string>, WorksheetTextCount> Texts{};
  std::optional<DayBasis> Basis;
  // The quote typed, by the index of its name: FirstQuoteName or one of the two after it. The file's
  // line "quote=clean" names it.
  std::optional<std::size_t> Quote;
};

// A line, its end included, fits in this many bytes; a longer one is damage. Only the start of a
// file is ever read.
constexpr std::size_t WorksheetLineLimit = 4096;
constexpr std::size_t WorksheetReadLimit = (WorksheetTextCount + 4) * WorksheetLineLimit;

// The lines of a file's start that read, whatever their order; lines starting with "#" and blank
// lines read as nothing. A line that cannot be read (no "=", a name not above or given twice, a
// basis that is no basis's number, a quote that is none of the three, a zero byte) fails with its
// number, and the lines after it still read.
struct WorksheetParse {
  WorksheetRecord Record;
  std::optional<int> BadLine;  // the first line that cannot be read, counted from 1
};
WorksheetParse ParseWorksheet(std::string_view contents);

// The file's contents for a record: every text it holds, a line end or zero byte in one as a space.
std::string WorksheetContents(const WorksheetRecord& record);

struct WorksheetRead {
  WorksheetRecord Record;  // what read; empty for a missing file
  std::optional<std::string> Failure;
  std::string Detail;  // names the file and the line or the step that failed
};

// The worksheet file beside the settings file at `settings`: the same path with the extension
// ".worksheet", and its site default likewise.
SettingsLocation WorksheetLocationFor(const SettingsLocation& settings);

// As ReadSettings and WriteSettings do for the settings file: the user's own file, else the site's,
// is read; a save goes to the user's file through SaveFile, keeping a file that does not read
// cleanly as "<file>.bad" first.
WorksheetRead ReadWorksheet(const SettingsLocation& location);
SettingsWrite WriteWorksheet(const SettingsLocation& location, const WorksheetRecord& record);

}  // namespace parvion
