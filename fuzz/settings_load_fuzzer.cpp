// Feeds arbitrary bytes to the settings loader. Whatever loads must survive a
// save and load back unchanged, but for the entries Save refuses (and says
// so), which must be the only ones missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/SettingsFileLimits.h"
#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"

namespace {

bool Loads(const std::string& bytes, FileVariables& vars) {
  return WithinSettingsFileLimits(bytes) && ReadSettingsXml(bytes, vars).outcome == SettingsReadReport::Outcome::Read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileVariables loaded;
  if (!Loads(std::string(reinterpret_cast<const char*>(data), size), loaded)) {
    return 0;
  }
  std::vector<UnstorableEntry> unstorable;
  const std::string saved = SettingsFileBytes(loaded, unstorable);
  FileVariables expected = loaded;
  for (const UnstorableEntry& entry : unstorable) {
    expected.erase(entry.document);
  }
  FileVariables reloaded;
  if (!Loads(saved, reloaded) || reloaded != expected) {
    __builtin_trap();
  }
  return 0;
}
