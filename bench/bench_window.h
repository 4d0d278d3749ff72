#pragma once

// What the window benchmarks share: time, a toolkit started without a
// window of its own, and an event loop pumped until something happened.
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/init.h>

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
