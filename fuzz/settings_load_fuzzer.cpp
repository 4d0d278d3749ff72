// Feeds arbitrary bytes to the settings loader. Whatever loads must also
// survive a save and load back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/log.h>

#include "config/FileConfigStore.h"
#include "config/SettingsWriter.h"
#include "platform/MessageBox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScopedMessageBoxPresenter noBoxes([](const std::string&, const std::string&) {});
  // The XML library reports parse errors through the log; they are expected here.
  const wxLogNull noParseErrors;

  FileVariables loaded;
  if (!ReadSettingsBytes(std::string(reinterpret_cast<const char*>(data), size), loaded)) {
    return 0;
  }
  std::vector<std::string> unstorable;
  const std::string saved = SettingsFileBytes(loaded, unstorable);
  FileVariables reloaded;
  if (!unstorable.empty() || !ReadSettingsBytes(saved, reloaded) || reloaded != loaded) {
    __builtin_trap();
  }
  return 0;
}
