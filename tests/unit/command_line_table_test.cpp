// The command line as main() parses it, once, before any application starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLineTable.h"
#include "app/PlatformOffers.h"

namespace {

// Takes the arguments by value because it adds a program name in front and hands out writable
// pointers into the strings, as main() would receive them.
ParsedCommandLine Parsed(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"quorel");
  std::vector<wchar_t*> argv;
  // Runs after the insertion, which may move the strings and would leave earlier pointers
  // dangling.
  for (std::wstring& argument : arguments) {
    argv.push_back(argument.data());
  }
  // The closing null is not counted in argc, matching what main() is given.
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// Used for trace messages. Each wide character is cut to one char, which is enough for the ASCII
// arguments used here.
std::string Shown(const std::vector<std::wstring>& arguments) {
  std::wstring shown;
  for (const std::wstring& argument : arguments) {
    shown += argument + L" ";
  }
  return std::string(shown.begin(), shown.end());
}

TEST(ParseCommandLine, HelpAndVersionComeBeforeEverythingElse) {
  struct Case {
    std::vector<std::wstring> arguments;
    StartMode mode;
  };
  // Of the switches that settle the mode early, the first one decides: --version before --help
  // gives Version, and --bogus before --help gives Error. Help is found even after the document's
  // name, and --config outranks --pdf, so the window opens instead of a conversion.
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
      {{L"--pdf", L"a.rst"}, StartMode::Conversions},
      {{L"--notify", L"--html", L"a.rst"}, StartMode::Conversions},
      // After "--" a switch's name is a document's.
      {{L"--pdf", L"--", L"--help"}, StartMode::Conversions},
      // Errors are the application's to report.
      {{L"--bogus", L"--help"}, StartMode::Error},
      // With nothing at all, Windows asks for the document first.
      {{}, kAsksForMissingDocument ? StartMode::ChooseDocument : StartMode::Error},
      {{L"-h"}, StartMode::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    EXPECT_EQ(Parsed(c.arguments).mode, c.mode);
  }
}

// What every mode reads from the one parse.
TEST(ParseCommandLine, TheWorkAskedForIsReadOnce) {
  struct Case {
    std::vector<std::wstring> arguments;
    // The order typed does not count: --html --pdf still expects pdf, then html.
    std::vector<std::string> conversions;  // switch names, in conversion order
    // Stays false on an error, even when --config was given.
    bool optionsWindow;
    bool watch;
    bool notify;
    bool error;
    // Still filled when --watch is misused, but empty after the unknown switch.
    std::string document;
  };
  const std::vector<Case> cases = {
      {{L"a.rst"}, {}, true, false, false, false, "a.rst"},
      {{L"--html", L"--pdf", L"b c.rst"}, {"pdf", "html"}, false, false, false, false, "b c.rst"},
      {{L"--config", L"--pdf", L"a.rst"}, {"pdf"}, true, false, false, false, "a.rst"},
      {{L"--notify", L"--html", L"a.rst"}, {"html"}, false, false, true, false, "a.rst"},
      {{L"--watch", L"--pdf", L"a.rst"}, {"pdf"}, false, true, false, false, "a.rst"},
      // Watching goes with conversions only, and with a document.
      {{L"--watch", L"--config", L"a.rst"}, {}, false, true, false, true, "a.rst"},
      {{L"--watch", L"a.rst"}, {}, false, true, false, true, "a.rst"},
      {{L"--bogus", L"a.rst"}, {}, false, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const ParsedCommandLine line = Parsed(c.arguments);
    std::vector<std::string> conversions;
    // The entries are pointers to formats, so their switch names are collected to compare by
    // content.
    for (const OutputFormat* format : line.conversions) {
      conversions.emplace_back(format->switchName);
    }
    EXPECT_EQ(conversions, c.conversions);
    EXPECT_EQ(line.optionsWindow, c.optionsWindow);
    EXPECT_EQ(line.watch, c.watch);
    EXPECT_EQ(line.notifyDesktop, c.notify);
    EXPECT_EQ(!line.error.empty(), c.error);
    // An error text and the Error mode must come together or not at all.
    EXPECT_EQ(line.mode == StartMode::Error, c.error);
    EXPECT_EQ(line.document, c.document);
    // The usage text is expected on success as well as on error.
    EXPECT_NE(line.usage.find("--pdf"), std::string::npos);
  }
}

}  // namespace
