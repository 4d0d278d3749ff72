#include <cstdio>
#include <string>
#include <vector>

#include <wx/init.h>

#include "app/CommandLineTable.h"
#include "app/QuorelApp.h"
#include "app/WindowModule.h"
#include "platform/ProcessStart.h"
#include "platform/StringBytes.h"

wxIMPLEMENT_APP_NO_MAIN(QuorelApp);

namespace {

int PrintToStdout(const std::string& text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
  static_cast<void>(std::fflush(stdout));
  return 0;
}

}  // namespace

// The toolkit would decode the arguments by the locale, mangling or dropping
// paths that are not in its encoding. Decoding them here without loss keeps
// the document path byte for byte in every locale.
int main(int argc, char** argv) {
  PrepareInheritedProcessState();
  std::vector<std::wstring> decoded;
  decoded.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    decoded.push_back(ToWx(argv[i]).ToStdWstring());
  }
  std::vector<wchar_t*> arguments;
  arguments.reserve(decoded.size() + 1);
  for (std::wstring& argument : decoded) {
    arguments.push_back(argument.data());
  }
  arguments.push_back(nullptr);
  int count = argc;
  // Help and version touch neither the settings nor the display.
  switch (StartModeOf(count, arguments.data())) {
    case StartMode::Help:
      return PrintToStdout(HelpText(UsageText(count, arguments.data())));
    case StartMode::Version:
      return PrintToStdout(VersionText());
    case StartMode::OptionsWindow:
      return RunOptionsWindowModule(count, arguments.data());
    case StartMode::Application:
      break;
  }
  return wxEntry(count, arguments.data());
}
