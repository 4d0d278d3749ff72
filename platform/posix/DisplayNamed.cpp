/*
 * True when DISPLAY or WAYLAND_DISPLAY is set and not empty; no connection is tried.
 */
#include "platform/DisplayNamed.h"

#include <cstdlib>

bool DisplayIsNamed() {
  const char* const x11 = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
