/*
 * A stateless adapter: boxes go through GTK and need a display, while notifications go over the
 * session bus and share one process-wide session that FinishNotifications closes.
 */
#include "platform/DesktopFeedback.h"
#include "platform/gtk/DesktopParts.h"

namespace {

class GtkFeedback final : public DesktopFeedback {
 public:
  void ShowBox(const std::string& text, const std::string& caption) override { ShowGtkBox(text, caption); }
  void Notify(const DesktopNotification& notification) override { SendBusNotification(notification); }
  void FinishNotifications() override { FinishBusNotifications(); }
};

}  // namespace

std::unique_ptr<DesktopFeedback> NewDesktopFeedback() { return std::make_unique<GtkFeedback>(); }
