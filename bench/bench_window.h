#pragma once

// What the window benchmarks share: time, a toolkit started without a
// window of its own, and an event loop pumped until something happened.
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/init.h>

#include "conversion/ConversionCommands.h"
#include "conversion/OutputFormats.h"
#include "platform/BackgroundPrograms.h"
#include "ui/PdfPreviewPane.h"
#include "ui/PreviewScheduler.h"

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

// The PDF page of `document` as the window adds it: converted into
// `folder` as a conversion would, each state drawn by `pane`.
inline void AddPdfPage(PreviewScheduler& scheduler, EventLoopWakeups& wakeups, PdfPreviewPane& pane,
                       const std::string& document, const std::string& installation, const std::string& folder) {
  StylePreview::Setup setup;
  setup.format = &kOutputFormats[0];
  setup.resolve = [installation](const std::string& style) {
    return ResolveStyle(kOutputFormats[0], style, installation);
  };
  setup.command = [document, installation](const ResolvedStyle& style, const std::string& output) {
    return ConversionCommand(kOutputFormats[0], document, style, installation, output);
  };
  setup.folder = folder;
  scheduler.AddPage(std::move(setup), NewBackgroundPrograms(wakeups, ""),
                    {[&pane](const PreviewState& state) { pane.ShowState(state); }, nullptr});
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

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
