// One measurement of a page of the options window with its converter
// started for each preview (cold) or kept loaded (warm), in a fresh process
// on the display given by DISPLAY: the first preview, two style switches
// and a save (a new file renamed over the document, through the same
// folder watch and quiet time as the window), each until the new picture
// is there: for the PDF page drawn on screen, for the HTML page the
// converted file ready for the web view (whose loading is the same either
// way). bench/warm.sh runs it in turns, cold and warm, and prints medians.
//
//   warm_bench INSTALLATION_FOLDER DOCUMENT pdf|html cold|warm
//
// DOCUMENT is overwritten. Prints one line: first_ms switch1_ms switch2_ms save_ms
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "bench_window.h"
#include "conversion/ConversionCommands.h"
#include "conversion/InstallationLayout.h"
#include "preview/BackgroundPrograms.h"
#include "platform/PrivateFolder.h"
#include "ui/DocumentFollower.h"
#include "ui/PdfPagesView.h"
#include "ui/PdfPreviewPane.h"
#include "preview/PreviewScheduler.h"

namespace {

using bench::Clock;
using bench::MillisecondsSince;

bool PumpUntil(const std::function<bool()>& done) { return bench::PumpUntil(done, 300); }

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(bench::BenchApp);

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[3], "pdf") != 0 && std::strcmp(argv[3], "html") != 0) ||
      (std::strcmp(argv[4], "cold") != 0 && std::strcmp(argv[4], "warm") != 0)) {
    std::fprintf(stderr, "usage: warm_bench INSTALLATION_FOLDER DOCUMENT pdf|html cold|warm\n");
    return 2;
  }
  int toolkitArguments = 3;
  if (!bench::StartWindowBench(toolkitArguments, argv, "warm_bench")) {
    return 2;
  }
  const std::string installation = argv[1];
  const std::string document = argv[2];
  const bool pdf = std::strcmp(argv[3], "pdf") == 0;
  const bool warm = std::strcmp(argv[4], "warm") == 0;
  const OutputFormat& format = kOutputFormats[pdf ? 0 : 1];
  const char* const styles[] = {pdf ? "default.json" : "html4css1.css", pdf ? "compact.json" : "dark.css",
                                pdf ? "book-serif.json" : "print-serif.css"};
  int status = 0;
  {
    PrivateFolder folder("quorel-bench");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(420, 640));
    auto* pane = new PdfPreviewPane(frame, wxString(), [](const ConversionProblem&) { return std::string(); });
    const std::unique_ptr<EventLoopWakeups> wakeups = NewEventLoopWakeups();
    PreviewScheduler scheduler;
    PreviewState shown;
    bench::AddPage(scheduler, format, document, installation, folder.Path(),
                   NewBackgroundPrograms(*wakeups, "", Network::kUnreachable,
                                         warm ? WarmConverterScriptPath(installation) : ""),
                   [&](const PreviewState& state) {
                     shown = state;
                     if (pdf) {
                       pane->ShowState(state);
                     }
                   });
    const std::unique_ptr<DocumentFollower> follower = bench::FollowSaves(document, *wakeups, scheduler);
    frame->Show();
    PumpUntil([frame] { return frame->IsShownOnScreen(); });

    bool seen = true;
    std::string before;
    // Until a new result is there, and for the PDF page drawn.
    const auto newPicture = [&] {
      seen = seen && PumpUntil([&] {
        return (shown.phase == PreviewState::Phase::kReady && shown.output != before) ||
               shown.phase == PreviewState::Phase::kFailed;
      });
      seen = seen && shown.phase == PreviewState::Phase::kReady;
      if (seen && pdf) {
        pane->Pages()->Update();
        seen = PumpUntil([pane] { return pane->DrawnSize().GetWidth() > 0; });
      }
      before = shown.output;
    };
    double times[4] = {};
    auto start = Clock::now();
    scheduler.Select(0, styles[0]);
    scheduler.PageShown(0);
    scheduler.PageDrawn(0);
    newPicture();
    times[0] = MillisecondsSince(start);
    for (int step = 1; step <= 2; ++step) {
      start = Clock::now();
      scheduler.Select(0, styles[step]);
      newPicture();
      times[step] = MillisecondsSince(start);
    }
    // Saved as editors do: the same document with one more sentence.
    std::ifstream in(document, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    start = Clock::now();
    std::ofstream(document + ".swp", std::ios::binary) << text << "\nOne more sentence, saved.\n";
    std::filesystem::rename(document + ".swp", document);
    newPicture();
    times[3] = MillisecondsSince(start);

    if (!seen || !follower->Following()) {
      std::fprintf(stderr, "warm_bench: a picture never appeared%s%s\n", shown.problem.converterTail.empty() ? "" : ": ",
                   shown.problem.converterTail.c_str());
      status = 1;
    }
    std::printf("%.1f %.1f %.1f %.1f\n", times[0], times[1], times[2], times[3]);
    bench::CloseWindow(*follower, scheduler, frame);
  }
  return bench::EndWindowBench(status);
}
