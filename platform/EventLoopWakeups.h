#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The event loop's part in watching programs: it calls back when a system
// handle (a descriptor here) becomes ready, with no thread and no polling.
class EventLoopWakeups {
 public:
  class Watch {
   public:
    virtual ~Watch() = default;
  };
  virtual ~EventLoopWakeups() = default;
  // Calls `ready` from the event loop whenever `handle` is ready to read,
  // until the returned watch goes.
  virtual std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> ready) = 0;
};

// The toolkit's event loop (GLib's main context; on Windows the system's wait threads post
// to it, and the handle is one WaitForSingleObject takes).
std::unique_ptr<EventLoopWakeups> NewEventLoopWakeups();
