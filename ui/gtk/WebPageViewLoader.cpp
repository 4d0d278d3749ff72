#include <map>
#include <memory>

#include "messages/Said.h"
#include "platform/SharedModule.h"
#include "ui/WebPageView.h"

namespace {

bool moduleLoaded = false;

}  // namespace

// In a build with the sanitizers, LeakSanitizer stops every thread at exit to
// look for leaks, and WebKit's own threads make that crash. Once the web view
// is loaded the process skips that one check; AddressSanitizer still watches
// every access. Without the sanitizers nothing calls this.
extern "C" int __lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier)
  return moduleLoaded ? 1 : 0;
}

WebPageView* MakeWebPageView(wxWindow* parent, const std::string& modulePath, const WebViewPlaces& places,
                             std::string& error) {
  struct Loaded {
    std::unique_ptr<SharedModule> module;  // WebKit does not take being unloaded well: kept
    const WebViewModuleTable* table = nullptr;
  };
  static std::map<std::string, Loaded> loaded;  // by path: the window only ever asks for one
  Loaded& entry = loaded[modulePath];
  if (entry.table == nullptr) {
    std::string reason;
    entry.module = SharedModule::Load(modulePath, reason);
    if (entry.module) {
      entry.table =
          entry.module->ExportedTable<WebViewModuleTable>(kWebViewModuleTableSymbol, kWebViewModuleVersion, reason);
    }
    if (entry.table == nullptr) {
      error = Fill(Said("the web view module %1 cannot be loaded: %2"), {modulePath, reason});
      return nullptr;
    }
    moduleLoaded = true;
  }
  return entry.table->makeView(parent, places);
}
