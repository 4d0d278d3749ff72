#include <map>

#include <wx/dynlib.h>

#include "platform/StringBytes.h"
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

WebPageView* MakeWebPageView(wxWindow* parent, const std::string& modulePath, std::string& error) {
  using Maker = WebPageView* (*)(wxWindow*);
  static std::map<std::string, Maker> loaded;  // by path: the window only ever asks for one
  Maker& make = loaded[modulePath];
  if (make == nullptr) {
    wxDynamicLibrary module;
    if (!module.Load(ToWx(modulePath), wxDL_NOW | wxDL_QUIET)) {
      error = "the web view module " + modulePath + " cannot be loaded";
      return nullptr;
    }
    make = reinterpret_cast<Maker>(module.GetSymbol("QuorelMakeWebPageView"));
    if (make == nullptr) {
      error = modulePath + " is not Quorel's web view module";
      return nullptr;
    }
    // WebKit does not take being unloaded well: the module stays.
    module.Detach();
    moduleLoaded = true;
  }
  return make(parent);
}
