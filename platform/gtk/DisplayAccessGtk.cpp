#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/DisplayAccess.h"

// gtk_init_check is a no-op once GTK runs, and fails quietly without a
// display. The locale stays the program's own, as the toolkit expects.
bool CanOpenDisplay() {
  static const bool available = [] {
    // Once the toolkit runs (the options window), asking again would only
    // have GTK warn that the locale was set up already.
    if (gdk_display_get_default() != nullptr) {
      return true;
    }
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return available;
}

namespace {

std::function<void(const std::string&)>& LastWords() {
  static std::function<void(const std::string&)> lastWords;
  return lastWords;
}

std::string& DisplayName() {
  static std::string name;
  return name;
}

// Xlib calls this when the connection breaks and ends the program should it
// return; the toolkit's own handler would end it without a word.
int ConnectionLost(Display* /*display*/) {
  static bool once = false;
  if (!once) {
    once = true;
    const std::function<void(const std::string&)> words = LastWords();
    if (words) {
      words(DisplayName());
    }
  }
  static_cast<void>(std::fflush(stderr));
  // Not exit(): the toolkit's clean-up would talk to the display that is gone.
  _exit(1);
}

}  // namespace

void WhenDisplayLost(std::function<void(const std::string& display)> lastWords) {
  GdkDisplay* const display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return;  // only an X display is watched this way
  }
  DisplayName() = gdk_display_get_name(display);
  LastWords() = std::move(lastWords);
  XSetIOErrorHandler(ConnectionLost);
}
