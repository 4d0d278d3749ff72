#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include <wx/app.h>

#include "platform/EventLoopWakeups.h"

namespace {

// One handle waited for by the system's wait threads, which only post to the
// event loop; the event loop calls back, then waits again unless the watch
// went meanwhile. Handles here are the kind WaitForSingleObject takes (a
// process, an event), not pipes.
class WaitWatch final : public std::enable_shared_from_this<WaitWatch> {
 public:
  WaitWatch(HANDLE handle, std::function<void()> ready) : handle(handle), ready(std::move(ready)) {}
  ~WaitWatch() { Unregister(); }
  WaitWatch(const WaitWatch&) = delete;
  WaitWatch& operator=(const WaitWatch&) = delete;

  void Register() {
    Unregister();
    HANDLE made = nullptr;
    if (RegisterWaitForSingleObject(&made, handle, &WaitWatch::Signalled, this, INFINITE,
                                    WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
      wait = made;
    }
  }

  // Stops the waiting; returns once no wait thread is in Signalled.
  void Unregister() {
    if (wait != nullptr) {
      UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
      wait = nullptr;
    }
  }

  std::atomic<bool> alive{true};

 private:
  static void CALLBACK Signalled(void* context, BOOLEAN /*timedOut*/) {
    auto* const self = static_cast<WaitWatch*>(context);
    if (wxTheApp == nullptr) {
      return;
    }
    wxTheApp->CallAfter([kept = self->shared_from_this()] {
      if (!kept->alive) {
        return;
      }
      // The callback may end the watch.
      const std::function<void()> call = kept->ready;
      call();
      if (kept->alive) {
        kept->Register();  // a handle still signalled calls again, as a readable descriptor does
      }
    });
  }

  HANDLE handle;
  std::function<void()> ready;
  HANDLE wait = nullptr;
};

// What the caller holds: the watch ends when it goes, though a call already
// posted may still hold the shared part, which then does nothing.
class WatchHolder final : public EventLoopWakeups::Watch {
 public:
  explicit WatchHolder(std::shared_ptr<WaitWatch> watch) : watch(std::move(watch)) {}
  ~WatchHolder() override {
    watch->alive = false;
    watch->Unregister();
  }
  WatchHolder(const WatchHolder&) = delete;
  WatchHolder& operator=(const WatchHolder&) = delete;

 private:
  std::shared_ptr<WaitWatch> watch;
};

class MswWakeups final : public EventLoopWakeups {
 public:
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> ready) override {
    // The platform-free header carries the handle as an integer.
    auto watch = std::make_shared<WaitWatch>(reinterpret_cast<HANDLE>(handle),  // NOLINT(performance-no-int-to-ptr)
                                             std::move(ready));
    watch->Register();
    return std::make_unique<WatchHolder>(std::move(watch));
  }
};

}  // namespace

std::unique_ptr<EventLoopWakeups> NewEventLoopWakeups() { return std::make_unique<MswWakeups>(); }
