#pragma once

// What the window benchmarks share: time, a toolkit started without a
// window of its own, and an event loop pumped until something happened.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/window.h>

#include "conversion/ConversionCommands.h"
#include "conversion/OutputFormats.h"
#include "preview/BackgroundPrograms.h"
#include "ui/DocumentFollower.h"
#include "ui/PdfPreviewPane.h"
#include "preview/PreviewScheduler.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the toolkit's events until `done`; false when `seconds` passed first.
inline bool PumpUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The page of `format` for `document` as the window adds it: converted
// into `folder` as a conversion would, by `programs`; each state to `show`.
inline void AddPage(PreviewScheduler& scheduler, const OutputFormat& format, const std::string& document,
                    const std::string& installation, const std::string& folder,
                    std::unique_ptr<BackgroundPrograms> programs, std::function<void(const PreviewState&)> show) {
  StylePreview::Setup setup;
  setup.format = &format;
  setup.resolve = [&format, installation](const std::string& style) {
    return ResolveStyle(format, style, installation);
  };
  setup.command = [&format, document, installation](const ResolvedStyle& style, const std::string& output) {
    return ConversionCommand(format, document, style, installation, output);
  };
  setup.folder = folder;
  scheduler.AddPage(std::move(setup), std::move(programs), {std::move(show), nullptr});
}

// The PDF page, its converter started for each preview, each state drawn by `pane`.
inline void AddPdfPage(PreviewScheduler& scheduler, EventLoopWakeups& wakeups, PdfPreviewPane& pane,
                       const std::string& document, const std::string& installation, const std::string& folder) {
  AddPage(scheduler, kOutputFormats[0], document, installation, folder, NewBackgroundPrograms(wakeups, ""),
          [&pane](const PreviewState& state) { pane.ShowState(state); });
}

// Each save of `document` tells `scheduler`, as in the window.
inline std::unique_ptr<DocumentFollower> FollowSaves(const std::string& document, EventLoopWakeups& wakeups,
                                                     PreviewScheduler& scheduler) {
  DocumentFollower::Calls calls;
  calls.present = [document] {
    std::error_code ignored;
    return std::filesystem::exists(document, ignored);
  };
  calls.saved = [&scheduler] { scheduler.DocumentChanged(); };
  calls.gone = [] {};
  return std::make_unique<DocumentFollower>(document, wakeups, std::move(calls));
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The page's saves no longer followed, its previews ended, `frame` gone.
inline void CloseWindow(DocumentFollower& follower, PreviewScheduler& scheduler, wxWindow* frame) {
  follower.Stop();
  scheduler.End();
  frame->Destroy();
  wxTheApp->Yield(true);
}

// The toolkit ended, after everything of the window has gone; `status` back.
inline int EndWindowBench(int status) {
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}

// Checks the arguments (INSTALLATION_FOLDER DOCUMENT) and starts the toolkit;
// false, said on stderr, when either fails.
inline bool StartWindowBench(int& argc, char** argv, const char* name) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INSTALLATION_FOLDER DOCUMENT\n", name);
    return false;
  }
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "%s: cannot start the toolkit (is DISPLAY set?)\n", name);
    return false;
  }
  return true;
}

}  // namespace bench
