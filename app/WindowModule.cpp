#include "app/WindowModule.h"

#include <cstdlib>
#include <memory>

#include "app/Messages.h"
#include "app/Presenter.h"
#include "platform/DesktopBox.h"
#include "platform/ExecutablePath.h"
#include "platform/SharedModule.h"

namespace {

bool& ModuleWasLoaded() {
  static bool loaded = false;
  return loaded;
}

const SharedModule* LoadedModule(std::string& error) {
  static std::string loadError;
  static const std::unique_ptr<SharedModule> module =
      SharedModule::Load(WindowModulePath(ExecutableFolder()), loadError);
  ModuleWasLoaded() = true;
  error = loadError;
  return module.get();
}

template <typename Entry>
Entry EntryPoint(const char* name) {
  std::string error;
  const SharedModule* const module = LoadedModule(error);
  return module != nullptr ? reinterpret_cast<Entry>(module->Symbol(name))  // NOLINT: dlsym's address
                           : nullptr;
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
  if (const auto show = EntryPoint<ShowDesktopBoxEntry>(kShowDesktopBoxSymbol)) {
    show(text.c_str(), caption.c_str());
  }
}

// Notifications need no display, only the session bus, which the module's
// GIO speaks.
void SendDesktopNotification(const DesktopNotification& notification) {
  if (const auto send = EntryPoint<SendDesktopNotificationEntry>(kSendDesktopNotificationSymbol)) {
    send(&notification);
  }
}

// Nothing was sent unless the module was loaded, and it is not loaded for this.
void FinishDesktopNotifications() {
  if (!ModuleWasLoaded()) {
    return;
  }
  if (const auto finish = EntryPoint<FinishDesktopNotificationsEntry>(kFinishDesktopNotificationsSymbol)) {
    finish();
  }
}
