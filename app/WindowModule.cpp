#include "app/WindowModule.h"

#include <cstdlib>

#include "app/Messages.h"
#include "app/Presenter.h"
#include "app/WindowModuleTable.h"
#include "conversion/InstallationLayout.h"
#include "platform/DesktopFeedback.h"
#include "platform/ExecutablePath.h"

namespace {

struct LoadedWindowModule {
  std::unique_ptr<SharedModule> module;
  const WindowModuleTable* table = nullptr;
  std::string error;
};

bool& ModuleWasLoaded() {
  static bool loaded = false;
  return loaded;
}

// Loaded once, on first use, and kept for the process's life.
const LoadedWindowModule& TheModule() {
  static const LoadedWindowModule loaded = [] {
    LoadedWindowModule result;
    result.module = SharedModule::Load(WindowModulePath(ExecutableFolder()), result.error);
    if (result.module) {
      result.table = result.module->ExportedTable<WindowModuleTable>(kWindowModuleTableSymbol, kWindowModuleVersion,
                                                                     result.error);
    }
    return result;
  }();
  ModuleWasLoaded() = true;
  return loaded;
}

bool HasDisplay() {
  const char* const x11 = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

class WindowModuleFeedback final : public DesktopFeedback {
 public:
  // Without a display nothing would show, so the module is not even loaded.
  void ShowBox(const std::string& text, const std::string& caption) override {
    if (HasDisplay() && TheModule().table != nullptr) {
      TheModule().table->showBox(text.c_str(), caption.c_str());
    }
  }
  // Notifications need no display, only the session bus, which the module's GIO speaks.
  void Notify(const DesktopNotification& notification) override {
    if (TheModule().table != nullptr) {
      TheModule().table->notify(&notification);
    }
  }
  // Nothing was sent unless the module was loaded, and it is not loaded for this.
  void FinishNotifications() override {
    if (ModuleWasLoaded() && TheModule().table != nullptr) {
      TheModule().table->finishNotifications();
    }
  }
};

}  // namespace

int RunOptionsWindowModule(int argc, wchar_t** argv) {
  const LoadedWindowModule& loaded = TheModule();
  if (loaded.table == nullptr) {
    Presenter::WriteToStderr(WindowModuleMissingMessage(WindowModulePath(ExecutableFolder()), loaded.error));
    return 1;
  }
  return loaded.table->runOptionsWindow(argc, argv);
}

std::unique_ptr<DesktopFeedback> NewWindowModuleFeedback() { return std::make_unique<WindowModuleFeedback>(); }
