// One measurement of the preview following a save, in a fresh process on
// the display given by DISPLAY: the converter run alone on the saved
// document, and the time from the save (a new file renamed over the
// document, as editors do) until the new picture has been drawn, through
// the same folder watch, quiet time and scheduler as the options window.
// bench/live.sh runs it repeatedly and prints medians.
//
//   follow_bench INSTALLATION_FOLDER DOCUMENT
//
// DOCUMENT is overwritten. Prints one line: converter_ms save_to_picture_ms
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "bench_window.h"
#include "conversion/ConversionCommands.h"
#include "platform/EventLoopWakeups.h"
#include "platform/PrivateFolder.h"
#include "process/CommandRunner.h"
#include "ui/DocumentFollower.h"
#include "ui/PdfPagesView.h"
#include "ui/PdfPreviewPane.h"
#include "preview/PreviewScheduler.h"

namespace {

using bench::Clock;
using bench::MillisecondsSince;

bool PumpUntil(const std::function<bool()>& done, int seconds = 120) { return bench::PumpUntil(done, seconds); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(bench::BenchApp);

int main(int argc, char** argv) {
  if (!bench::StartWindowBench(argc, argv, "follow_bench")) {
    return 2;
  }
  const std::string installation = argv[1];
  const std::string document = argv[2];
  const std::string before = "Before\n======\n\nThe first version.\n";
  const std::string after = "After\n=====\n\nThe saved version, with more words in it.\n";
  int status = 0;
  {
    PrivateFolder folder("quorel-bench");
    Write(document, before);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(420, 640));
    auto* pane = new PdfPreviewPane(frame, wxString(), [](const ConversionProblem&) { return std::string(); });
    const std::unique_ptr<EventLoopWakeups> wakeups = NewEventLoopWakeups();
    PreviewScheduler scheduler;
    bench::AddPdfPage(scheduler, *wakeups, *pane, document, installation, folder.Path());
    const std::unique_ptr<DocumentFollower> follower = bench::FollowSaves(document, *wakeups, scheduler);
    frame->Show();
    PumpUntil([frame] { return frame->IsShownOnScreen(); });
    scheduler.PageShown(0);
    scheduler.PageDrawn(0);
    const auto ready = [pane] { return pane->State().phase == PreviewState::Phase::kReady; };
    const bool first = PumpUntil([&] { return ready() && pane->DrawnSize().GetWidth() > 0; });
    const std::string firstOutput = pane->State().output;

    // Saved as editors do; the picture counts as there once it is painted.
    auto start = Clock::now();
    Write(document + ".swp", after);
    std::filesystem::rename(document + ".swp", document);
    const bool second = PumpUntil([&] { return ready() && pane->State().output != firstOutput; });
    pane->Pages()->Update();
    const double followed = MillisecondsSince(start);

    // The converter alone on the same document, after the preview's runs
    // have warmed the same caches.
    start = Clock::now();
    RunCommand(ConversionCommand(kOutputFormats[0], document, "", installation, folder.Path() + "/alone.pdf"));
    const double alone = MillisecondsSince(start);

    if (!first || !second || !follower->Following()) {
      std::fprintf(stderr, "follow_bench: the %s picture never appeared\n", first ? "new" : "first");
      status = 1;
    }
    std::printf("%.1f %.1f\n", alone, followed);
    bench::CloseWindow(*follower, scheduler, frame);
  }
  return bench::EndWindowBench(status);
}
