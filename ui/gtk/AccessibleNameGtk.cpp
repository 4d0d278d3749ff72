/*
 * Sets and reads a list's accessible name through ATK, on the GTK tree view inside the wxWidgets
 * control; without an accessible object, setting does nothing and reading gives an empty string.
 */
#include "ui/AccessibleName.h"

#include <gtk/gtk.h>
#include <wx/dataview.h>

void SetAccessibleName(wxDataViewCtrl* list, const wxString& name) {
  AtkObject* accessible = gtk_widget_get_accessible(list->GtkGetTreeView());
  if (accessible != nullptr) {
    atk_object_set_name(accessible, name.utf8_str());
  }
}

wxString AccessibleName(wxDataViewCtrl* list) {
  AtkObject* accessible = gtk_widget_get_accessible(list->GtkGetTreeView());
  const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
  return name != nullptr ? wxString::FromUTF8(name) : wxString();
}
