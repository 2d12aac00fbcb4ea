// The version reader of Windows executables (the external emulators' version and company).
#include <cstdint>
#include <string>

#include "emu/drivers/driver_text.h"
#include "emu/drivers/version_reader.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = input_file(data, size);
  if (path.empty()) return 0;
  const std::wstring file = emu::FromUtf8(path);
  std::wstring value;
  for (const wchar_t *name : {L"CompanyName", L"ProductName", L"Website"}) emu::ReadVersionValue(file, name, &value);
  emu::ReadFileVersion(file);
  return 0;
}
