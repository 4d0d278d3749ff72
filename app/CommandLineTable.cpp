#include "app/CommandLineTable.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

namespace {

const char kConfigSwitch[] = "config";

std::vector<wxCmdLineEntryDesc> BuildTable() {
  std::vector<wxCmdLineEntryDesc> table;
  // The usage text has always listed HTML first, so the formats go in reverse.
  for (auto format = kOutputFormats.rbegin(); format != kOutputFormats.rend(); ++format) {
    table.push_back({wxCMD_LINE_SWITCH, nullptr, format->switchName, format->switchDescription,
                     wxCMD_LINE_VAL_STRING, 0});
  }
  table.push_back(
      {wxCMD_LINE_SWITCH, nullptr, kConfigSwitch, "Configure conversion parameters", wxCMD_LINE_VAL_STRING, 0});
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
}

RequestedWork RequestedWorkOf(const wxCmdLineParser& parser) {
  RequestedWork work;
  for (const OutputFormat& format : kOutputFormats) {
    if (parser.Found(format.switchName)) {
      work.conversions.push_back(&format);
    }
  }
  const bool config = parser.Found(kConfigSwitch);
  work.anySwitch = config || !work.conversions.empty();
  work.optionsWindow = config || !work.anySwitch;
  return work;
}

bool WantsOptionsWindow(int argc, wchar_t** argv) {
  DiscardedMessages discarded;
  wxMessageOutput* const previous = wxMessageOutput::Set(&discarded);
  wxCmdLineParser parser(argc, argv);
  DescribeCommandLine(parser);
  const bool parsed = parser.Parse(false) == 0;
  wxMessageOutput::Set(previous);
  return parsed && RequestedWorkOf(parser).optionsWindow;
}
