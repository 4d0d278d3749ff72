#include "app/QuorelApp.h"

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include "app/CommandLineTable.h"
#include "app/ConversionCommands.h"
#include "config/InstallationLayout.h"
#include "platform/DebugTrace.h"
#include "platform/DesktopMessageBox.h"
#include "platform/ExecutablePath.h"
#include "platform/StringBytes.h"
#include "process/CommandRunner.h"
#include "ui/QuorelFrame.h"

namespace {

class DiscardedMessages : public wxMessageOutput {
 public:
  void Output(const wxString& /*text*/) override {}
};

// Whether this run will show the options window, decided before the toolkit
// opens the display. A command line with errors never does: the toolkit's
// own parse reports those later.
bool WantsOptionsWindow(int argc, wxChar** argv) {
  DiscardedMessages discarded;
  wxMessageOutput* const previous = wxMessageOutput::Set(&discarded);
  wxCmdLineParser parser(argc, argv);
  DescribeCommandLine(parser);
  const bool parsed = parser.Parse(false) == 0;
  wxMessageOutput::Set(previous);
  return parsed && (parser.Found("config") || (!parser.Found("pdf") && !parser.Found("html")));
}

// The toolkit's own messages as plain lines on stderr. The toolkit owns the
// active log target.
void LogToStderr() {
  wxLog::DisableTimestamp();
  delete wxLog::SetActiveTarget(new wxLogStderr);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
}

}  // namespace

bool QuorelApp::Initialize(int& argc, wxChar** argv) {
  displayOpened = WantsOptionsWindow(argc, argv);
  // Messages during start-up, a display that cannot be opened among them.
  LogToStderr();
  // Conversions need no window: skipping wxApp's own Initialize, which opens
  // the display, the tool starts fast and runs where there is none (over
  // ssh, in a build script).
  const bool initialized =
      displayOpened ? wxApp::Initialize(argc, argv)
                    : wxAppBase::Initialize(argc, argv);  // NOLINT(bugprone-parent-virtual-call)
  if (!initialized) {
    delete wxLog::SetActiveTarget(nullptr);
  }
  return initialized;
}

void QuorelApp::CleanUp() {
  if (displayOpened) {
    wxApp::CleanUp();
  } else {
    wxAppBase::CleanUp();  // NOLINT(bugprone-parent-virtual-call): the display was never opened
  }
}

bool QuorelApp::OnInit() {
  // The toolkit drops the start-up log target once it is initialised and
  // would next log through message boxes, which need the display.
  if (!displayOpened) {
    LogToStderr();
  }
  UseDesktopMessageBoxes();
  exeDir = ExecutableFolder();
  config = std::make_unique<FileConfigStore>(SettingsPath(exeDir));

  if (!wxApp::OnInit()) {
    return false;
  }
  SetExitOnFrameDelete(true);
  if (shouldDoPdf) {
    ConvertToPdf();
  }
  if (shouldDoHtml) {
    ConvertToHtml();
  }
  return true;
}

void QuorelApp::OnInitCmdLine(wxCmdLineParser& parser) { DescribeCommandLine(parser); }

bool QuorelApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  shouldDoHtml = parser.Found("html");
  shouldDoPdf = parser.Found("pdf");
  shouldDoConfig = parser.Found("config");
  if (!shouldDoHtml && !shouldDoPdf && !shouldDoConfig) {
    DebugTrace("OnCmdLineParsed: no option was set, so setting shouldDoConfig\n");
    shouldDoConfig = true;
  }
  rstFile = ToBytes(parser.GetParam(0));
  return true;
}

int QuorelApp::OnRun() {
  DebugTrace("OnRun()\n");
  const int conversionStatus = conversionFailed ? 1 : 0;
  if (!shouldDoConfig) {
    return conversionStatus;
  }
  auto* frame = new QuorelFrame(config.get(), rstFile, "Quorel", wxPoint(50, 50), wxSize(450, 340), exeDir);
  SetTopWindow(frame);
  frame->Show(true);
  const int windowStatus = wxApp::OnRun();
  return conversionStatus != 0 ? conversionStatus : windowStatus;
}

void QuorelApp::ConvertToPdf() {
  if (rstFile.empty()) {
    return;
  }
  if (!RunCommand(PdfCommand(rstFile, config->GetVar(rstFile, kPdfStyleVar), exeDir)).Succeeded()) {
    conversionFailed = true;
  }
}

void QuorelApp::ConvertToHtml() {
  if (rstFile.empty()) {
    return;
  }
  if (!RunCommand(HtmlCommand(rstFile, config->GetVar(rstFile, kHtmlStyleVar), exeDir)).Succeeded()) {
    conversionFailed = true;
  }
}
