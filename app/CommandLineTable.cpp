#include "app/CommandLineTable.h"

#include <vector>

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "app/Messages.h"
#include "app/PlatformOffers.h"
#include "platform/StringBytes.h"

namespace {

const char kConfigSwitch[] = "config";
const char kWatchSwitch[] = "watch";
const char kNotifySwitch[] = "notify";
const char kHelpSwitch[] = "help";
const char kVersionSwitch[] = "version";

std::vector<wxCmdLineEntryDesc> BuildTable() {
  std::vector<wxCmdLineEntryDesc> table;
  // The usage text has always listed HTML first, so the formats go in reverse.
  for (auto format = kOutputFormats.rbegin(); format != kOutputFormats.rend(); ++format) {
    table.push_back({wxCMD_LINE_SWITCH, nullptr, format->switchName, format->switchDescription,
                     wxCMD_LINE_VAL_STRING, 0});
  }
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kWatchSwitch,
                   "Convert again after each save of the document, until interrupted", wxCMD_LINE_VAL_STRING, 0});
  table.push_back(
      {wxCMD_LINE_SWITCH, nullptr, kConfigSwitch, "Configure conversion parameters", wxCMD_LINE_VAL_STRING, 0});
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kNotifySwitch, kNotifyDescription, wxCMD_LINE_VAL_STRING, 0});
  // The toolkit stops at a "help" switch without asking for the document.
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kHelpSwitch, "Show this help and the exit statuses",
                   wxCMD_LINE_VAL_STRING, wxCMD_LINE_OPTION_HELP});
  table.push_back({wxCMD_LINE_SWITCH, nullptr, kVersionSwitch, "Show the version", wxCMD_LINE_VAL_STRING,
                   wxCMD_LINE_OPTION_HELP});
  table.push_back(
      {wxCMD_LINE_PARAM, nullptr, nullptr, "ReST Source File", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE});
  table.push_back({wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
  return table;
}

class DiscardedMessages : public wxMessageOutput {
 public:
  void Output(const wxString& /*text*/) override {}
};

}  // namespace

void DescribeCommandLine(wxCmdLineParser& parser) {
  static const std::vector<wxCmdLineEntryDesc> table = BuildTable();
  parser.SetDesc(table.data());
  // Only '-' starts a switch, also where the toolkit takes '/' too: a path
  // such as /tmp/notes.rst is the document.
  parser.SetSwitchChars("-");
}

RequestedWork RequestedWorkOf(const wxCmdLineParser& parser) {
  RequestedWork work;
  for (const OutputFormat& format : kOutputFormats) {
    if (parser.Found(format.switchName)) {
      work.conversions.push_back(&format);
    }
  }
  const bool config = parser.Found(kConfigSwitch);
  work.watch = parser.Found(kWatchSwitch);
  work.anySwitch = config || work.watch || !work.conversions.empty();
  work.shouldDoConfig = config || !work.anySwitch;
  work.notifyDesktop = parser.Found(kNotifySwitch);
  if (work.watch) {
    // Watching never ends by itself: what follows it would never come.
    const bool noDocument = parser.GetParamCount() == 0 || parser.GetParam(0).empty();
    work.error = WatchCommandLineError(!work.conversions.empty(), config, noDocument);
    work.shouldDoConfig = work.shouldDoConfig && work.error.empty();
  }
  return work;
}

StartMode StartModeOf(int argc, wchar_t** argv) {
  // Errors are reported when the application parses the line for real.
  DiscardedMessages discarded;
  wxMessageOutput* const previous = wxMessageOutput::Set(&discarded);
  wxCmdLineParser parser(argc, argv);
  DescribeCommandLine(parser);
  const int parsed = parser.Parse(false);
  wxMessageOutput::Set(previous);
  if (parsed == -1) {
    return parser.Found(kVersionSwitch) ? StartMode::Version : StartMode::Help;
  }
  if (parsed != 0 && kAsksForMissingDocument && parser.GetParamCount() == 0) {
    // Whether the document was all that was missing, for the window alone.
    std::vector<wchar_t*> withDocument(argv, argv + argc);
    wchar_t noDocument[] = L"";
    withDocument.push_back(noDocument);
    withDocument.push_back(nullptr);
    wxCmdLineParser again(argc + 1, withDocument.data());
    DescribeCommandLine(again);
    wxMessageOutput::Set(&discarded);
    const bool parsedAgain = again.Parse(false) == 0;
    wxMessageOutput::Set(previous);
    const RequestedWork work = parsedAgain ? RequestedWorkOf(again) : RequestedWork();
    if (work.shouldDoConfig && work.conversions.empty() && !work.watch) {
      return StartMode::ChooseDocument;
    }
  }
  // A command-line error of our own is the application's to report too.
  return parsed == 0 && RequestedWorkOf(parser).shouldDoConfig ? StartMode::OptionsWindow : StartMode::Application;
}

std::string UsageText(int argc, wchar_t** argv) {
  wxCmdLineParser parser(argc, argv);
  DescribeCommandLine(parser);
  return ToBytes(parser.GetUsageString());
}
