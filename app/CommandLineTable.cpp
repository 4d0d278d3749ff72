#include "app/CommandLineTable.h"

#include <deque>
#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "app/PlatformOffers.h"
#include "messages/Messages.h"
#include "messages/PlatformWords.h"
#include "messages/Said.h"
#include "platform/StringBytes.h"

namespace {

const char kConfigSwitch[] = "config";
const char kWatchSwitch[] = "watch";
const char kNotifySwitch[] = "notify";
const char kHelpSwitch[] = "help";
const char kVersionSwitch[] = "version";

std::vector<wxCmdLineEntryDesc> BuildTable() {
  // The descriptions as the user reads them; the table points into these
  // for as long as the program runs (a deque moves none of them).
  static std::deque<std::string> words;
  const auto said = [](const char* english) { return words.emplace_back(Said(english)).c_str(); };
  std::vector<wxCmdLineEntryDesc> table;
  // The usage text has always listed HTML first, so the formats go in reverse.
  for (auto format = kOutputFormats.rbegin(); format != kOutputFormats.rend(); ++format) {
    table.push_back({wxCMD_LINE_SWITCH, nullptr, format->switchName, said(format->switchDescription),
                     wxCMD_LINE_VAL_STRING, 0});
  }
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kWatchSwitch,
                   said("Convert again after each save of the document, until interrupted"), wxCMD_LINE_VAL_STRING, 0});
  table.push_back(
      {wxCMD_LINE_SWITCH, nullptr, kConfigSwitch, said("Configure conversion parameters"), wxCMD_LINE_VAL_STRING, 0});
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kNotifySwitch, said(kNotifyDescription), wxCMD_LINE_VAL_STRING, 0});
  // The toolkit stops at a "help" switch without asking for the document.
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kHelpSwitch, said("Show this help and the exit statuses"),
                   wxCMD_LINE_VAL_STRING, wxCMD_LINE_OPTION_HELP});
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kVersionSwitch, said("Show the version"), wxCMD_LINE_VAL_STRING,
                   wxCMD_LINE_OPTION_HELP});
  table.push_back(
      {wxCMD_LINE_PARAM, nullptr, nullptr, said("ReST Source File"), wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE});
  table.push_back({wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
  return table;
}

// Keeps what the toolkit's parser says of an error, for the application to
// report as the toolkit would have.
class HeldMessages : public wxMessageOutput {
 public:
  void Output(const wxString& text) override { held += text; }
  wxString held;
};

void DescribeCommandLine(wxCmdLineParser& parser) {
  static const std::vector<wxCmdLineEntryDesc> table = BuildTable();
  parser.SetDesc(table.data());
  // Only '-' starts a switch, also where the toolkit takes '/' too: a path
  // such as /tmp/notes.rst is the document.
  parser.SetSwitchChars("-");
}

// Parses `argv` as given; `said` receives the parser's error words.
int Parse(wxCmdLineParser& parser, wxString& said) {
  HeldMessages held;
  wxMessageOutput* const previous = wxMessageOutput::Set(&held);
  DescribeCommandLine(parser);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(previous);
  said = held.held;
  return parsed;
}

// The work a line that parsed asks for.
void TakeWork(const wxCmdLineParser& parser, ParsedCommandLine& line) {
  for (const OutputFormat& format : kOutputFormats) {
    if (parser.Found(format.switchName)) {
      line.conversions.push_back(&format);
    }
  }
  const bool config = parser.Found(kConfigSwitch);
  line.watch = parser.Found(kWatchSwitch);
  line.anySwitch = config || line.watch || !line.conversions.empty();
  line.optionsWindow = config || !line.anySwitch;
  line.notifyDesktop = parser.Found(kNotifySwitch);
  line.document = parser.GetParamCount() == 0 ? std::string() : ToBytes(parser.GetParam(0));
  if (line.watch) {
    // Watching never ends by itself: what follows it would never come.
    line.error = WatchCommandLineError(!line.conversions.empty(), config, line.document.empty());
    line.optionsWindow = line.optionsWindow && line.error.empty();
  }
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, wchar_t** argv) {
  ParsedCommandLine line;
  wxCmdLineParser parser(argc, argv);
  wxString said;
  const int parsed = Parse(parser, said);
  line.usage = ToBytes(parser.GetUsageString());
  if (parsed == -1) {
    line.mode = parser.Found(kVersionSwitch) ? StartMode::Version : StartMode::Help;
    return line;
  }
  if (parsed != 0) {
    if (kAsksForMissingDocument && parser.GetParamCount() == 0) {
      // Whether the document was all that was missing, for the window alone.
      std::vector<wchar_t*> withDocument(argv, argv + argc);
      wchar_t noDocument[] = L"";
      withDocument.push_back(noDocument);
      withDocument.push_back(nullptr);
      wxCmdLineParser again(argc + 1, withDocument.data());
      wxString ignored;
      if (Parse(again, ignored) == 0) {
        ParsedCommandLine chosen = line;
        TakeWork(again, chosen);
        if (chosen.optionsWindow && chosen.conversions.empty() && !chosen.watch) {
          chosen.mode = StartMode::ChooseDocument;
          return chosen;
        }
      }
    }
    line.error = ToBytes(said);
    return line;
  }
  TakeWork(parser, line);
  if (line.error.empty()) {
    line.mode = line.optionsWindow ? StartMode::OptionsWindow : StartMode::Conversions;
  }
  return line;
}
