// SPDX-License-Identifier: MIT
#include "WorksheetFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "FileSystem.h"
#include "NumberText.h"

namespace parvion {

namespace {

// Reads and writes the bond worksheet as lines of name=text. ReadWorksheet picks the file with
// PathToRead, loads it and hands its bytes to ParseWorksheet, which gives each line to ReadLine
// and goes on past a bad one, noting the number of the first. WriteWorksheet readies the folder,
// builds the text with WorksheetContents and passes it to SaveFile. Load and save share
// WorksheetFormat, whose check is ParseWorksheet again, so both agree on what reads. Nothing is
// kept between calls.
constexpr std::string_view Heading = "# Parvion bond worksheet: each box's text as typed\n";

bool IsBlank(std::string_view line) {
  // The cast matters where char is signed: a byte above 127 would be negative there and pass for a
  // blank.
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::optional<std::size_t> IndexOfName(std::string_view name, std::size_t from = 0) {
  for (std::size_t i = from; i < WorksheetTextCount; ++i) {
    if (WorksheetTextNames[i] == name) return i;
  }
  return std::nullopt;
}

// One line, without its end, into the record; false where it cannot be read.
bool ReadLine(std::string_view line, WorksheetRecord& record) {
  if (line.find('\0') != std::string_view::npos) return false;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, equals);
  const std::string_view text = line.substr(equals + 1);
  if (name == "basis") {
    const IntegerParse number = ParseInteger(text);
    const std::optional<DayBasis> basis = DayBasisNumbered(number.Value);
    // Nothing is set until every test passes. A second basis line fails on record.Basis, so the
    // first one stands; "basis=" fails whatever ParseInteger makes of no text.
    if (record.Basis || text.empty() || number.ErrorPos != 0 || !basis) return false;
    record.Basis = basis;
    return true;
  }
  if (name == "quote") {
    // The search starts at the quotes' names, so "quote=par" is refused although "par" is a box's
    // name.
    const std::optional<std::size_t> quote = IndexOfName(text, FirstQuoteName);
    if (record.Quote || !quote) return false;
    record.Quote = quote;
    return true;
  }
  const std::optional<std::size_t> index = IndexOfName(name);
  if (!index || record.Texts[*index]) return false;
  record.Texts[*index] = std::string(text);
  return true;
}

// The save judges an old file as a load reads it.
bool ReadsCleanly(std::string_view start) { return !ParseWorksheet(start).BadLine; }

constexpr FileFormat WorksheetFormat{WorksheetReadLimit, ReadsCleanly};

std::filesystem::path Beside(const std::string& path) {
  // An empty path stays empty: replace_extension would turn it into ".worksheet", a file in the
  // current folder.
  return path.empty() ? std::filesystem::path() : std::filesystem::path(path).replace_extension(".worksheet");
}

}  // namespace

WorksheetParse ParseWorksheet(std::string_view contents) {
  WorksheetParse parse;
  contents = contents.substr(0, WorksheetReadLimit);
  for (int number = 1; !contents.empty(); ++number) {
    const std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    // The last line need not be ended, unless the read stopped in it.
    const bool whole = end != std::string_view::npos || contents.size() < WorksheetReadLimit;
    contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A line starting with "#" is skipped only below the limit: with 4095 bytes it still fits its
    // line end into 4096, with one byte more it falls through and counts as damage.
    if (IsBlank(line) || (line.starts_with('#') && line.size() < WorksheetLineLimit)) continue;
    if (!whole || line.size() >= WorksheetLineLimit || !ReadLine(line, parse.Record)) {
      if (!parse.BadLine) parse.BadLine = number;
    }
  }
  return parse;
}

std::string WorksheetContents(const WorksheetRecord& record) {
  std::string contents(Heading);
  for (std::size_t i = 0; i < WorksheetTextCount; ++i) {
    if (i == FirstQuoteName) {
      // Basis and quote go between the terms and the quotes. They are written before the test for
      // a missing text below, so they are kept even when the "yield" box holds nothing.
      if (record.Basis) contents += "basis=" + FormatInteger(Number(*record.Basis)) + "\n";
      if (record.Quote) contents += "quote=" + std::string(WorksheetTextNames[*record.Quote]) + "\n";
    }
    if (!record.Texts[i]) continue;
    // A text of one line: a line end or zero byte in it would end or spoil its line.
    std::string text = *record.Texts[i];
    // "5.2", a line end and "5" become "5.2 5", which reads back as one text.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    contents += std::string(WorksheetTextNames[i]) + "=" + text + "\n";
  }
  return contents;
}

SettingsLocation WorksheetLocationFor(const SettingsLocation& settings) {
  return SettingsLocation{Beside(settings.Path).string(), Beside(settings.SiteDefaults).string(),
                          settings.Folder};
}

WorksheetRead ReadWorksheet(const SettingsLocation& location) {
  const std::string path = PathToRead(location);
  if (path.empty()) return {};
  std::optional<std::string> start;
  if (const FileResult failed = LoadFile(path, WorksheetFormat, start)) {
    return {{}, IoMessage(failed->Error), failed->Detail};
  }
  if (!start) return {};
  WorksheetParse parse = ParseWorksheet(*start);
  WorksheetRead read{std::move(parse.Record), std::nullopt, {}};
  if (parse.BadLine) {
    // A failure here comes with a record that holds the lines that did read, so a caller has to
    // look at both.
    read.Failure = "The bond worksheet's file cannot be read in full";
    read.Detail = "Reading " + path + ": line " + std::to_string(*parse.BadLine) +
                  " cannot be read. The lines that can are used; the file is kept as " +
                  std::filesystem::path(path).filename().string() + ".bad when the worksheet is next saved.";
  }
  return read;
}

SettingsWrite WriteWorksheet(const SettingsLocation& location, const WorksheetRecord& record) {
  if (const FileResult failed = MakeSettingsFolder(location))
    return {IoMessage(failed->Error), failed->Detail};
  const FileResult failed = SaveFile(location.Path, WorksheetContents(record), WorksheetFormat);
  if (!failed) return {};
  // In a save, a name that is not there is a folder that is not there: a bad path, no missing file.
  return {IoMessage(failed->Error == ENOENT ? ENOTDIR : failed->Error), failed->Detail};
}

}  // namespace parvion
