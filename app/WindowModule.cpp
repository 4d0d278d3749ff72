#include "app/WindowModule.h"

#include <cstdlib>
#include <memory>

#include "app/Messages.h"
#include "app/Presenter.h"
#include "platform/DesktopBox.h"
#include "platform/ExecutablePath.h"
#include "platform/SharedModule.h"

namespace {

const SharedModule* LoadedModule(std::string& error) {
  static std::string loadError;
  static const std::unique_ptr<SharedModule> module =
      SharedModule::Load(WindowModulePath(ExecutableFolder()), loadError);
  error = loadError;
  return module.get();
}

}  // namespace

std::string WindowModulePath(const std::string& exeDir) { return exeDir + "/quorel-window.so"; }

int RunOptionsWindowModule(int argc, wchar_t** argv) {
  std::string error;
  const SharedModule* const module = LoadedModule(error);
  const auto run = module != nullptr ? reinterpret_cast<RunOptionsWindowEntry>(  // NOLINT: dlsym's address
                                           module->Symbol(kRunOptionsWindowSymbol))
                                     : nullptr;
  if (run == nullptr) {
    WriteToStderr(WindowModuleMissingMessage(WindowModulePath(ExecutableFolder()), error));
    return 1;
  }
  return run(argc, argv);
}

// The executable's message boxes: the module shows them. Without a display
// nothing would show, so the module is not even loaded.
void ShowDesktopBox(const std::string& text, const std::string& caption) {
  const char* const x11 = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return;
  }
  std::string error;
  const SharedModule* const module = LoadedModule(error);
  const auto show = module != nullptr ? reinterpret_cast<ShowDesktopBoxEntry>(  // NOLINT: dlsym's address
                                            module->Symbol(kShowDesktopBoxSymbol))
                                      : nullptr;
  if (show != nullptr) {
    show(text.c_str(), caption.c_str());
  }
}
