// Linked into the executable only (the sanitizer asks the program itself).
#include <link.h>

#include <cstring>

#include "conversion/InstallationLayout.h"

namespace {

int FindWebView(dl_phdr_info* info, std::size_t /*size*/, void* found) {
  const char* slash = info->dlpi_name != nullptr ? std::strrchr(info->dlpi_name, '/') : nullptr;
  if (slash != nullptr && WebViewModuleFileName() == slash + 1) {
    *static_cast<bool*>(found) = true;
    return 1;
  }
  return 0;
}

}  // namespace

// In a build with the sanitizers, LeakSanitizer stops every thread at exit to
// look for leaks, and WebKit's own threads make that crash. Once the window
// has loaded the web view module the process skips that one check;
// AddressSanitizer still watches every access. Without the sanitizers
// nothing calls this.
extern "C" int __lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier)
  bool found = false;
  dl_iterate_phdr(FindWebView, &found);
  return found ? 1 : 0;
}
