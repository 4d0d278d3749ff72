#pragma once

#include <cerrno>

// Repeats `call` while it fails with EINTR (a signal arrived before it could
// do anything); returns its last result with errno as it left it.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) {
      return result;
    }
  }
}
