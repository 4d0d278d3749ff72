/*
 * Hands three signals to GLib's main loop, so the callback runs as ordinary event code, free of a
 * signal handler's narrow limits.
 */
#include "ui/SignalWatch.h"

#include <csignal>
#include <utility>

#include <glib-unix.h>

SignalWatch::SignalWatch(std::function<void(int)> received) : received(std::move(received)) {
  const std::array<int, 3> signals = {SIGTERM, SIGINT, SIGHUP};
  for (std::size_t i = 0; i < watches.size(); ++i) {
    watches[i].owner = this;
    watches[i].signal = signals[i];
    watches[i].source = g_unix_signal_add(signals[i], &SignalWatch::Fire, &watches[i]);
  }
}

SignalWatch::~SignalWatch() {
  for (const Watch& watch : watches) {
    if (watch.source != 0) {
      g_source_remove(watch.source);
    }
  }
}

int SignalWatch::Fire(void* data) {
  auto* watch = static_cast<Watch*>(data);
  // Returning G_SOURCE_REMOVE destroys the source, so its id is cleared; the destructor would
  // otherwise remove it again.
  watch->source = 0;
  if (watch->owner->received) {
    watch->owner->received(watch->signal);
  }
  return G_SOURCE_REMOVE;
}
