// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "NumberText.h"
#include "ScratchFolder.h"
#include "SettingsFile.h"

using namespace parvion;

namespace {

namespace fs = std::filesystem;

// A field as the format describes it, found plainly with no limits: its text, how many bytes
// from its start the reader must look at to take it (the blank lines before it and, but for the
// last field, the rest of its line), and whether its line, within the field's bytes, holds a zero
// byte.
struct PlainField {
  std::string_view text;
  std::size_t span;
  bool holdsZero = false;
};

bool HoldsZero(std::string_view file, std::size_t start, std::size_t end) {
  const std::size_t lineEnd = std::min({file.find('\n', end), file.size(), start + SettingsFieldLimit});
  return file.substr(start, lineEnd - start).find('\0') != std::string_view::npos;
}

PlainField ReadPlainly(std::string_view file, std::size_t& pos, int index) {
  const std::size_t start = pos;
  std::string_view text;
  if (index == 5) {
    const std::size_t end = std::min(file.find_first_of("\r\n", pos), file.size());
    text = file.substr(pos, end - pos);
    pos = end;
  } else {
    while (pos < file.size() && static_cast<unsigned char>(file[pos]) <= 32) ++pos;
    const std::size_t tokenStart = pos;
    while (pos < file.size() && static_cast<unsigned char>(file[pos]) > 32) ++pos;
    text = file.substr(tokenStart, pos - tokenStart);
    if (index == SettingsFieldCount - 1)
      return {text, (pos < file.size() ? pos + 1 : pos) - start, HoldsZero(file, start, pos)};
  }
  const bool holdsZero = HoldsZero(file, start, pos);
  const std::size_t lineFeed = file.find('\n', pos);
  pos = lineFeed == std::string_view::npos ? file.size() : lineFeed + 1;
  return {text, pos - start, holdsZero};
}

// The method after line 7's number, found plainly: the rest of that line, then line 8; nothing, or
// blanks, is the estimate. False when the line is none the reader takes.
bool ReadMethodPlainly(std::string_view file, std::size_t pos, bool& market, std::int32_t& basis) {
  market = false;
  const std::size_t lineFeed = file.find('\n', pos);
  if (lineFeed == std::string_view::npos) return true;
  const std::string_view rest = file.substr(lineFeed + 1);
  const std::string_view bytes = rest.substr(0, SettingsFieldLimit);
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t start = 0;
  while (start < bytes.size() && blank(bytes[start])) ++start;
  if (start == bytes.size()) return true;
  std::size_t end = start;
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  if (end == bytes.size() && rest.size() > SettingsFieldLimit) return false;
  if (bytes.substr(0, end).find('\0') != std::string_view::npos) return false;
  std::vector<std::string_view> words;
  for (std::size_t at = start; at < end;) {
    std::size_t wordEnd = at;
    while (wordEnd < end && !blank(bytes[wordEnd])) ++wordEnd;
    words.push_back(bytes.substr(at, wordEnd - at));
    at = wordEnd;
    while (at < end && blank(bytes[at])) ++at;
  }
  if (words.size() == 1 && words[0] == "estimate") return true;
  if (words.size() != 2 || words[0] != "market" || words[1].size() > 32) return false;
  const IntegerParse parsed = ParseInteger(words[1]);
  if (parsed.ErrorPos != 0 || parsed.Value < 0 || parsed.Value > 4) return false;
  market = true;
  basis = parsed.Value;
  return true;
}

// Every field read holds exactly what the file says; a field is refused only when its token is
// no number, longer than its limit, its line runs past the field's bytes, or holds a zero byte.
void CheckAgainstTheFile(std::string_view file, const SettingsRead& read, const SettingsRecord& record) {
  std::size_t pos = 0;
  for (int index = 0; index < SettingsFieldCount; ++index) {
    const PlainField field = ReadPlainly(file, pos, index);
    bool readable = field.span <= SettingsFieldLimit && !field.holdsZero;
    const bool integer = index == 0 || index == 1 || index == 4;
    const IntegerParse asInteger = ParseInteger(field.text);
    const RealParse asReal = ParseReal(field.text);
    if (index != 5) {
      const bool parses = field.text.empty() || (integer ? asInteger.ErrorPos : asReal.ErrorPos) == 0;
      readable = readable && parses && field.text.size() <= (integer ? 32U : 64U);
    }
    if (!readable) {
      FUZZ_CHECK(read.FieldsRead == index);
      FUZZ_CHECK(read.Failure == "Invalid numeric input");
      return;
    }
    FUZZ_CHECK(read.FieldsRead > index);
    if (index == 5) {
      FUZZ_CHECK(record.MaturityText == field.text);
    } else if (integer) {
      const std::int32_t value = index == 0   ? record.WindowTop
                                 : index == 1 ? record.WindowLeft
                                              : record.PaymentFrequency;
      FUZZ_CHECK(value == (field.text.empty() ? 0 : asInteger.Value));
    } else {
      const long double value = index == 2   ? record.ParValue
                                : index == 3 ? record.CouponRate
                                             : record.MarketRate;
      FUZZ_CHECK(value == (field.text.empty() ? 0 : asReal.Value));
    }
  }
  FUZZ_CHECK(read.FieldsRead == SettingsFieldCount);
  bool market = false;
  std::int32_t basis = 0;
  const bool methodReadable = ReadMethodPlainly(file, pos, market, basis);
  FUZZ_CHECK(read.Failure.has_value() == !methodReadable);
  FUZZ_CHECK(record.MarketMethod == market);
  if (market) FUZZ_CHECK(Number(record.DayBasis) == basis);
}

// The input read as the values a session could hold: numbers as the boxes read typed text.
class RecordSource {
 public:
  RecordSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  SettingsRecord Record() {
    SettingsRecord record;
    record.WindowTop = Integer();
    record.WindowLeft = Integer();
    record.ParValue = ParseReal(Text(Byte() % 48)).Value;
    record.CouponRate = ParseReal(Text(Byte() % 48)).Value;
    record.PaymentFrequency = Integer();
    // What a session hands over: one line, within what the line holds.
    record.MaturityText = Text(Bytes(2) % (MaturityTextLength + 1));
    std::erase_if(record.MaturityText, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    record.MarketRate = ParseReal(Text(Byte() % 48)).Value;
    // The estimate, or the market's on one of the bases.
    const auto method = static_cast<std::size_t>(Byte() % (DayBasisCount + 1));
    record.MarketMethod = method != 0;
    if (record.MarketMethod) record.DayBasis = DayBases[method - 1].Basis;
    return record;
  }

 private:
  unsigned Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Bytes(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | Byte();
    return value;
  }
  std::int32_t Integer() { return static_cast<std::int32_t>(Bytes(4)); }
  std::string Text(std::size_t length) {
    std::string text;
    while (text.size() < length && pos_ < size_) text += static_cast<char>(Byte());
    return text;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Any bytes, twice: as a settings file, whose every field read must hold what the file says; and
// as a record, which a save must write so that a load reads it back exactly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A folder of this process's own, removed when the fuzzer ends.
  static const struct Scratch {
    fs::path folder = ScratchFolder("parvion-fuzz-settings");
    ~Scratch() { fs::remove_all(folder); }
  } scratch;
  const fs::path& folder = scratch.folder;
  const std::string path = (folder / "parvion.fig").string();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fs::remove_all(folder);
  fs::create_directories(folder);

  std::ofstream(path, std::ios::binary) << bytes;
  SettingsRecord fromFile;
  CheckAgainstTheFile(bytes, ReadSettings(path, fromFile), fromFile);
  SettingsRecord fromBytes;
  CheckAgainstTheFile(bytes, ParseSettings(bytes, fromBytes), fromBytes);
  fs::remove(path);
  const SettingsRecord record = RecordSource(data, size).Record();
  const SettingsWrite written = WriteSettings(path, record);
  FUZZ_CHECK(!written.Failure);
  const std::string saved = Contents(path);
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path, stored);
  FUZZ_CHECK(read.FieldsRead == SettingsFieldCount && !read.Failure);
  FUZZ_CHECK(stored.WindowTop == record.WindowTop && stored.WindowLeft == record.WindowLeft);
  FUZZ_CHECK(stored.PaymentFrequency == record.PaymentFrequency);
  FUZZ_CHECK(stored.MaturityText == record.MaturityText);
  FUZZ_CHECK(FormatFileReal(stored.ParValue) == FormatFileReal(record.ParValue));
  FUZZ_CHECK(FormatFileReal(stored.CouponRate) == FormatFileReal(record.CouponRate));
  FUZZ_CHECK(FormatFileReal(stored.MarketRate) == FormatFileReal(record.MarketRate));
  FUZZ_CHECK(stored.MarketMethod == record.MarketMethod);
  if (record.MarketMethod) FUZZ_CHECK(stored.DayBasis == record.DayBasis);
  // Saved again, what was read is the same file byte for byte, and a clean file is never copied.
  FUZZ_CHECK(!WriteSettings(path, stored).Failure);
  FUZZ_CHECK(Contents(path) == saved);
  FUZZ_CHECK(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1);
  return 0;
}
