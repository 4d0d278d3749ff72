#include "app/WindowModule.h"

#include "app/Presenter.h"
#include "app/WindowModuleSource.h"
#include "conversion/InstallationLayout.h"
#include "messages/Messages.h"
#include "platform/DesktopFeedback.h"
#include "platform/DisplayNamed.h"
#include "platform/ExecutablePath.h"

namespace {

const WindowModuleTable* Table() {
  std::string ignored;
  return WindowTable(ignored);
}

class WindowModuleFeedback final : public DesktopFeedback {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override {
    // Without a display nothing would show, so the module is not even loaded.
    if (DisplayIsNamed() && Table() != nullptr) {
      Table()->showBox(text.c_str(), caption.c_str());
    }
  }
  // Notifications need no display, only the session bus, which the module's GIO speaks.
  void Notify(const DesktopNotification& notification) override {
    if (Table() != nullptr) {
      Table()->notify(&notification);
    }
  }
  // Nothing was sent unless the module was loaded, and it is not loaded for this.
  void FinishNotifications() override {
    if (WindowTableInUse() && Table() != nullptr) {
      Table()->finishNotifications();
    }
  }
};

}  // namespace

int RunOptionsWindowModule(int argc, wchar_t** argv, const ParsedCommandLine& line) {
  std::string error;
  const WindowModuleTable* const table = WindowTable(error);
  if (table == nullptr) {
    Presenter::WriteToStderr(WindowModuleMissingMessage(WindowModulePath(ExecutableFolder()), error));
    return 1;
  }
  return table->runOptionsWindow(argc, argv, &line);
}

std::unique_ptr<DesktopFeedback> NewWindowModuleFeedback() { return std::make_unique<WindowModuleFeedback>(); }
