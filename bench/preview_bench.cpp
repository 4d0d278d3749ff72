// One measurement of the options window's previews, in a fresh process on
// the display given by DISPLAY: the converter run alone, the same conversion
// as a PDF preview until its page is drawn, and the web view's start-up (its
// module loaded, the view made, the converted page loaded) and memory.
// bench/window.sh runs it repeatedly and prints medians.
//
//   preview_bench INSTALLATION_FOLDER DOCUMENT
//
// Prints one line: converter_ms preview_ms webview_ms own_rss_kib children_pss_kib render_ms
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "bench_window.h"
#include "conversion/ConversionCommands.h"
#include "conversion/InstallationLayout.h"
#include "platform/PrivateFolder.h"
#include "platform/StringBytes.h"
#include "process/CommandRunner.h"
#include "preview/BackgroundPrograms.h"
#include "preview/PreviewScheduler.h"
#include "ui/PdfDocument.h"
#include "ui/PdfPreviewPane.h"
#include "ui/WebPageView.h"

namespace {

using bench::Clock;
using bench::MillisecondsSince;

bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return bench::PumpUntil(done, seconds); }

// A /proc/<pid>/<file> field in kB ("VmRSS:", "Pss:"), 0 when absent.
long KibField(const std::string& path, const std::string& field) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::stol(line.substr(field.size()));
    }
  }
  return 0;
}

// Proportional memory of this process's children (the web view's processes).
long ChildrenPssKib() {
  long total = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return 0;
  }
  const std::string self = std::to_string(getpid());
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    std::string parent;
    fields >> state >> parent;
    if (parent == self) {
      total += KibField("/proc/" + pid + "/smaps_rollup", "Pss:");
    }
  }
  closedir(proc);
  return total;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(bench::BenchApp);

int main(int argc, char** argv) {
  if (!bench::StartWindowBench(argc, argv, "preview_bench")) {
    return 2;
  }
  const std::string installation = argv[1];
  const std::string document = argv[2];
  int status = 0;
  {
    PrivateFolder folder("quorel-bench");
    // The converter on its own, as a conversion runs it.
    auto start = Clock::now();
    RunCommand(ConversionCommand(kOutputFormats[0], document, "", installation, folder.Path() + "/alone.pdf"));
    const double alone = MillisecondsSince(start);

    // The same conversion as a preview, until the page is drawn on screen.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(420, 640));
    auto* pane = new PdfPreviewPane(frame, wxString(), [](const ConversionProblem&) { return std::string(); });
    const std::unique_ptr<EventLoopWakeups> wakeups = NewEventLoopWakeups();
    PreviewScheduler scheduler;
    bench::AddPdfPage(scheduler, *wakeups, *pane, document, installation, folder.Path());
    frame->Show();
    PumpUntil([frame] { return frame->IsShownOnScreen(); });
    start = Clock::now();
    scheduler.PageShown(0);
    scheduler.PageDrawn(0);
    const bool drawn = PumpUntil([pane] { return pane->DrawnSize().GetWidth() > 0; });
    const double preview = MillisecondsSince(start);

    // The preview's own work after the converter: reading the PDF and drawing its page.
    start = Clock::now();
    std::string renderError;
    const std::unique_ptr<PdfDocument> first = OpenPdfDocument(pane->State().output, renderError);
    const wxImage rendered = first ? first->Render(0, pane->DrawnSize()) : wxImage();
    const double render = MillisecondsSince(start);

    // The web view: from creation until the converted page has loaded.
    RunCommand(ConversionCommand(kOutputFormats[1], document, "", installation, folder.Path() + "/page.html"));
    const long rssBefore = KibField("/proc/self/status", "VmRSS:");
    start = Clock::now();
    std::string error;
    WebViewPlaces places{folder.Path(), installation, folder.Path()};
    WebPageView* view = MakeWebPageView(frame, WebViewModulePath(installation), places, error);
    bool webLoaded = false;
    if (view != nullptr) {
      view->ShowPage(folder.Path() + "/page.html");
      webLoaded = PumpUntil([view] { return view->PagesLoaded() > 0; });
    } else {
      std::fprintf(stderr, "preview_bench: %s\n", error.c_str());
    }
    const double webStart = MillisecondsSince(start);
    const long ownRss = KibField("/proc/self/status", "VmRSS:") - rssBefore;
    const long children = ChildrenPssKib();

    if (!drawn || !webLoaded || !rendered.IsOk()) {
      std::fprintf(stderr, "preview_bench: the %s never appeared\n", drawn ? "web page" : "PDF page");
      status = 1;
    }
    std::printf("%.1f %.1f %.1f %ld %ld %.1f\n", alone, preview, webStart, ownRss, children, render);
    frame->Destroy();
    wxTheApp->Yield(true);
  }
  return bench::EndWindowBench(status);
}
