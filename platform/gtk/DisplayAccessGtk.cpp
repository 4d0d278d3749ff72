#include <gtk/gtk.h>

#include "platform/DisplayAccess.h"

// gtk_init_check is a no-op once GTK runs, and fails quietly without a
// display. The locale stays the program's own, as the toolkit expects.
bool CanOpenDisplay() {
  static const bool available = [] {
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return available;
}
