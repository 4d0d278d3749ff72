#include <gtk/gtk.h>

#include "platform/gtk/DesktopParts.h"
#include "platform/DisplayAccess.h"

namespace {

// Text for GTK, which takes valid UTF-8 only: other bytes show as U+FFFD.
std::string ValidUtf8(const std::string& text) {
  const char* end = nullptr;
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end) != FALSE) {
    return text;
  }
  gchar* const valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// The visible window that has the focus, for the box to stay above it.
GtkWindow* ActiveWindow() {
  GList* const windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* const window = GTK_WINDOW(item->data);
    if (gtk_window_is_active(window) != FALSE && gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE) {
      active = window;
    }
  }
  g_list_free(windows);
  return active;
}

// The text can be selected and copied (a converter's messages, for a bug
// report), while OK keeps the focus, so Enter still answers the box.
void MakeTextSelectable(GtkWidget* dialog) {
  GList* const labels =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* item = labels; item != nullptr; item = item->next) {
    if (GTK_IS_LABEL(item->data)) {
      gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
    }
  }
  g_list_free(labels);
  GtkWidget* const ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (ok != nullptr) {
    gtk_widget_grab_focus(ok);
  }
}

}  // namespace

void ShowGtkBox(const std::string& text, const std::string& caption) {
  if (!CanOpenDisplay()) {
    return;
  }
  GtkWidget* const dialog = gtk_message_dialog_new(ActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                                   GTK_BUTTONS_OK, "%s", ValidUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ValidUtf8(caption).c_str());
  MakeTextSelectable(dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending() != FALSE) {
    gtk_main_iteration();
  }
}
