#include <windows.h>

#include "platform/DesktopFeedback.h"
#include "platform/windows/Utf16.h"

namespace {

// Boxes are Windows' own. Notifications are not there on Windows yet: they
// are left out, never imitated.
class WindowsFeedback final : public DesktopFeedback {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override {
    MessageBoxW(nullptr, Utf8ToUtf16(text).c_str(), Utf8ToUtf16(caption).c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
  }
  void Notify(const DesktopNotification& /*notification*/) override {}
  void FinishNotifications() override {}
};

}  // namespace

std::unique_ptr<DesktopFeedback> NewDesktopFeedback() { return std::make_unique<WindowsFeedback>(); }
