/*
 * Finds the running program's folder through the /proc/self/exe link.
 */
#include "platform/ExecutablePath.h"

#include <unistd.h>

#include <vector>

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return ".";
    }
    // readlink cuts off silently, so a full buffer may hold only part.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      const std::string path(buffer.data(), static_cast<std::size_t>(length));
      const std::string::size_type slash = path.rfind('/');
      // For "/app" this is "", so adding "/name" still works.
      return slash == 0 ? std::string() : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}
