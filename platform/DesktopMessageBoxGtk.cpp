#include "platform/DesktopMessageBox.h"

#include <gtk/gtk.h>
#include <wx/msgdlg.h>

#include "platform/MessageBox.h"
#include "platform/StringBytes.h"

namespace {

// gtk_init_check is a no-op once GTK runs, and fails quietly without a display.
bool DisplayAvailable() {
  static const bool available = gtk_init_check(nullptr, nullptr) != FALSE;
  return available;
}

void ShowDesktopDialog(const std::string& text, const std::string& caption) {
  if (!DisplayAvailable()) {
    return;
  }
  wxMessageDialog dialog(nullptr, ToDisplayText(text), ToDisplayText(caption), wxOK);
  dialog.ShowModal();
}

}  // namespace

void UseDesktopMessageBoxes() {
  ReplaceMessageBoxPresenter(ShowDesktopDialog);
}
