#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "ScratchFile.h"
#include "SettingsFile.h"

using namespace parvion;

// Any bytes as the settings file: some leading fields, at most one failure, never more than seven.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch("parvion-fuzz-settings");
  const std::string& path = scratch.Path();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const SettingsRead read = ReadSettings(path);
  FUZZ_CHECK(read.FieldsRead >= 0 && read.FieldsRead <= SettingsFieldCount);
  FUZZ_CHECK(read.Failure.has_value() == (read.FieldsRead < SettingsFieldCount));
  if (read.Failure) FUZZ_CHECK(*read.Failure == "Invalid numeric input");
  return 0;
}
