#include <map>

#include <wx/dynlib.h>

#include "platform/StringBytes.h"
#include "ui/WebPageView.h"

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
  }
  return make(parent);
}
