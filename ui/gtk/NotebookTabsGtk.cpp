#include "ui/NotebookTabs.h"

#include <gtk/gtk.h>
#include <wx/notebook.h>

// GTK knows the tabs' real size (title, padding and borders of the theme):
// without scrolling, the notebook's own preferred width covers every tab.
int AllTabsWidth(wxNotebook* notebook) {
  GtkWidget* const widget = notebook->GetHandle();
  if (widget == nullptr || !GTK_IS_NOTEBOOK(widget)) {
    return 0;
  }
  GtkNotebook* const tabs = GTK_NOTEBOOK(widget);
  const gboolean scrollable = gtk_notebook_get_scrollable(tabs);
  gtk_notebook_set_scrollable(tabs, FALSE);
  gint minimum = 0;
  gint natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  gtk_notebook_set_scrollable(tabs, scrollable);
  return natural > minimum ? natural : minimum;
}
