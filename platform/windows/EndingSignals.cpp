#include "platform/EndingSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <utility>

#include "platform/windows/FileHandle.h"

namespace {

// Windows tells a console program's end by console control events, on a
// thread of the system's: the handler notes the event and sets `arrived`,
// which the event loop waits for. There is one handler per process.
std::atomic<HANDLE> arrived{nullptr};
std::atomic<HANDLE> handled{nullptr};
std::atomic<int> number{0};
// For a console closed, a log-off or a shut-down, the process ends once the
// handler returns: it waits this long for the program to have ended its
// children and removed its files.
constexpr DWORD kCloseWaitMs = 3000;

BOOL WINAPI ControlEvent(DWORD event) {
  HANDLE const signal = arrived.load();
  int expected = 0;
  const int which = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
  // Caught once: the same again ends the process as it normally would.
  if (signal == nullptr || !number.compare_exchange_strong(expected, which)) {
    return FALSE;
  }
  SetEvent(signal);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(handled.load(), kCloseWaitMs);
  }
  return TRUE;
}

class WindowsEndingSignals final : public EndingSignals {
 public:
  WindowsEndingSignals(EventLoopWakeups& wakeups, std::function<void(int)> received)
      : received(std::move(received)),
        arrivedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        handledEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!arrivedEvent.Valid() || !handledEvent.Valid()) {
      return;
    }
    number = 0;
    handled = handledEvent.Get();
    arrived = arrivedEvent.Get();
    SetConsoleCtrlHandler(&ControlEvent, TRUE);
    watch = wakeups.WhenReady(reinterpret_cast<std::intptr_t>(arrivedEvent.Get()), [this] { Deliver(); });
  }
  ~WindowsEndingSignals() override {
    watch.reset();
    if (arrivedEvent.Valid()) {
      SetConsoleCtrlHandler(&ControlEvent, FALSE);
      arrived = nullptr;
      SetEvent(handledEvent.Get());
      handled = nullptr;
    }
  }
  WindowsEndingSignals(const WindowsEndingSignals&) = delete;
  WindowsEndingSignals& operator=(const WindowsEndingSignals&) = delete;

 private:
  void Deliver() {
    ResetEvent(arrivedEvent.Get());
    watch.reset();  // once
    if (received) {
      const std::function<void(int)> call = received;
      call(number.load());
    }
    SetEvent(handledEvent.Get());
  }

  std::function<void(int)> received;
  FileHandle arrivedEvent;
  FileHandle handledEvent;
  std::unique_ptr<EventLoopWakeups::Watch> watch;
};

}  // namespace

std::unique_ptr<EndingSignals> WatchEndingSignals(EventLoopWakeups& wakeups, std::function<void(int)> received) {
  return std::make_unique<WindowsEndingSignals>(wakeups, std::move(received));
}
