#include <cstdio>
#include <string>
#include <vector>

#include <wx/init.h>

#include "app/CommandLineTable.h"
#include "app/QuorelApp.h"
#include "app/WindowModule.h"
#include "platform/ProcessStart.h"
#include "platform/ProgramArguments.h"

namespace {

int PrintToStdout(const std::string& text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
  static_cast<void>(std::fflush(stdout));
  return 0;
}

}  // namespace

// The arguments are decoded here without loss, so that the document path
// comes through exactly in every locale.
int main(int argc, char** argv) {
  PrepareInheritedProcessState();
  std::vector<std::wstring> decoded = ProgramArguments(argc, argv);
  std::vector<wchar_t*> arguments;
  arguments.reserve(decoded.size() + 1);
  for (std::wstring& argument : decoded) {
    arguments.push_back(argument.data());
  }
  arguments.push_back(nullptr);
  int count = static_cast<int>(decoded.size());
  // Parsed once, here; every mode reads this.
  static const ParsedCommandLine line = ParseCommandLine(count, arguments.data());
  // Help and version touch neither the settings nor the display.
  switch (line.mode) {
    case StartMode::Help:
      return PrintToStdout(HelpText(line.usage));
    case StartMode::Version:
      return PrintToStdout(VersionText());
    case StartMode::OptionsWindow:
    case StartMode::ChooseDocument:
      return RunOptionsWindowModule(count, arguments.data(), line);
    case StartMode::Conversions:
    case StartMode::Error:
      break;
  }
  // Owned by the toolkit once made.
  wxApp::SetInitializerFunction([]() -> wxAppConsole* { return new QuorelApp(line); });
  // A start-up that failed (a command-line error) is -1 to the toolkit:
  // 255, as on Linux, where only the low byte is kept, also for Windows'
  // %errorlevel%.
  const int status = wxEntry(count, arguments.data());
  return status == -1 ? 255 : status;
}
