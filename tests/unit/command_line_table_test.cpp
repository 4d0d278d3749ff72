// What main() does with a command line before any application starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLineTable.h"
#include "app/PlatformOffers.h"

namespace {

StartMode ModeOf(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"quorel");
  std::vector<wchar_t*> argv;
  for (std::wstring& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  return StartModeOf(static_cast<int>(arguments.size()), argv.data());
}

TEST(StartModeOf, HelpAndVersionComeBeforeEverythingElse) {
  struct Case {
    std::vector<std::wstring> arguments;
    StartMode mode;
  };
  const std::vector<Case> cases = {
      {{L"--help"}, StartMode::Help},
      {{L"--pdf", L"--help", L"a.rst"}, StartMode::Help},
      {{L"a.rst", L"--help"}, StartMode::Help},
      {{L"--version"}, StartMode::Version},
      {{L"--version", L"--help"}, StartMode::Version},
      {{L"--config", L"a.rst", L"--version"}, StartMode::Version},
      {{L"a.rst"}, StartMode::OptionsWindow},
      {{L"--notify", L"a.rst"}, StartMode::OptionsWindow},
      {{L"--config", L"--pdf", L"a.rst"}, StartMode::OptionsWindow},
      {{L"--pdf", L"a.rst"}, StartMode::Application},
      {{L"--notify", L"--html", L"a.rst"}, StartMode::Application},
      // After "--" a switch's name is a document's.
      {{L"--pdf", L"--", L"--help"}, StartMode::Application},
      // Errors are the application's to report.
      {{L"--bogus", L"--help"}, StartMode::Application},
      // With nothing at all, Windows asks for the document first.
      {{}, kAsksForMissingDocument ? StartMode::ChooseDocument : StartMode::Application},
      {{L"-h"}, StartMode::Application},
  };
  for (const Case& c : cases) {
    std::wstring shown;
    for (const std::wstring& argument : c.arguments) {
      shown += argument + L" ";
    }
    SCOPED_TRACE(std::string(shown.begin(), shown.end()));
    EXPECT_EQ(ModeOf(c.arguments), c.mode);
  }
}

}  // namespace
