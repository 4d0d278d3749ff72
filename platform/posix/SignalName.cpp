/*
 * Looks up the C library's text for a signal number, giving an empty string when there is none.
 */
#include <cstring>

#include "platform/Process.h"

std::string SignalName(int signal) {
  const char* const name = strsignal(signal);
  return name != nullptr ? name : std::string();
}
