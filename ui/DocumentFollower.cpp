/*
 * Turns raw change notices for a document's folder into calls to convert it or to say it is gone.
 * A notice from the watch is recorded in the follow state with the current time and starts a
 * one-shot timer; when that fires, the state decides whether to convert, report a disappearance or
 * wait again. Everything runs from the event loop, and stopping drops the timer and the watch.
 */
#include "ui/DocumentFollower.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Steady time, so that setting the system clock cannot stretch or cut a wait.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Not following is the only answer to a folder that cannot be watched.
std::unique_ptr<FileWatch> WatchIfPossible(const std::string& path) {
  int error = 0;
  return WatchFile(path, error);
}

}  // namespace

DocumentFollower::DocumentFollower(const std::string& path, EventLoopWakeups& wakeups, Calls givenCalls)
    : calls(std::move(givenCalls)), follow(calls.present()), watch(WatchIfPossible(path)) {
  if (watch) {
    ready = wakeups.WhenReady(watch->Handle(), [this] { FolderChanged(); });
  }
  quiet.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Settle(); });
}

DocumentFollower::~DocumentFollower() { Stop(); }

void DocumentFollower::Stop() {
  quiet.Stop();
  // The event loop's registration uses the watch's handle, so it goes before the watch.
  ready.reset();
  watch.reset();
}

void DocumentFollower::FolderChanged() {
  const FolderChanges changes = watch->TakeChanges();
  if (changes.folderGone) {
    Stop();
    return;
  }
  if (changes.touched) {
    follow.Touched(NowMs());
    WaitForQuiet();
  }
}

void DocumentFollower::WaitForQuiet() {
  const int wait = follow.WaitMs(NowMs());
  if (wait >= 0) {
    // Starting a running timer again replaces its deadline, so each new change moves the settling
    // to the wait now due.
    quiet.StartOnce(std::max(wait, 1));
  }
}

void DocumentFollower::Settle() {
  switch (follow.Settle(NowMs(), calls.present())) {
    case DocumentFollow::Step::kConvert:
      calls.saved();
      break;
    case DocumentFollow::Step::kGone:
      calls.gone();
      break;
    case DocumentFollow::Step::kNothing:
      WaitForQuiet();  // a change came after the timer was set
      break;
  }
}
