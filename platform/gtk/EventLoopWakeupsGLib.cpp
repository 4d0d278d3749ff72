#include <glib-unix.h>

#include <utility>

#include "platform/EventLoopWakeups.h"

namespace {

class GLibWatch final : public EventLoopWakeups::Watch {
 public:
  GLibWatch(int fd, std::function<void()> ready) : ready(std::move(ready)) {
    // A pipe whose writers have all gone reports a hang-up, not input.
    source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &GLibWatch::Ready, this);
  }
  ~GLibWatch() override {
    if (source != 0) {
      g_source_remove(source);
    }
  }
  GLibWatch(const GLibWatch&) = delete;
  GLibWatch& operator=(const GLibWatch&) = delete;

 private:
  static gboolean Ready(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
    auto* const self = static_cast<GLibWatch*>(data);
    // The callback may end this watch; GLib then must not remove it again.
    const std::function<void()> call = self->ready;
    call();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> ready;
  guint source = 0;
};

class GLibWakeups final : public EventLoopWakeups {
 public:
  std::unique_ptr<Watch> WhenReady(std::intptr_t handle, std::function<void()> ready) override {
    return std::make_unique<GLibWatch>(static_cast<int>(handle), std::move(ready));
  }
};

}  // namespace

std::unique_ptr<EventLoopWakeups> NewEventLoopWakeups() { return std::make_unique<GLibWakeups>(); }
