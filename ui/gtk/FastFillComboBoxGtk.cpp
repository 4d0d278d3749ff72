#include "ui/FastFillComboBox.h"

#include <vector>

#include <gtk/gtk.h>

// An empty box gets its whole batch in a new list that is handed to the
// widget once filled: the drop-down's menu is then built in one go instead
// of being updated row by row. Otherwise (items already there, a sorted box,
// a single item) wx inserts as usual.
int FastFillComboBox::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                    wxClientDataType type) {
  GtkComboBox* const combo = m_widget != nullptr && GTK_IS_COMBO_BOX(m_widget) ? GTK_COMBO_BOX(m_widget) : nullptr;
  GtkTreeModel* const model = combo != nullptr ? gtk_combo_box_get_model(combo) : nullptr;
  const unsigned int count = items.GetCount();
  if (count < 2 || pos != 0 || m_strings != nullptr || model == nullptr ||
      gtk_tree_model_iter_n_children(model, nullptr) != 0 || !m_clientData.IsEmpty()) {
    return wxComboBox::DoInsertItems(items, pos, clientData, type);
  }

  // The same columns as wx's own list, the text (UTF-8, as wx stores it) in
  // the column wx reads it back from.
  std::vector<GType> columns(static_cast<size_t>(gtk_tree_model_get_n_columns(model)));
  for (size_t i = 0; i < columns.size(); ++i) {
    columns[i] = gtk_tree_model_get_column_type(model, static_cast<gint>(i));
  }
  GtkListStore* const store = gtk_list_store_newv(static_cast<gint>(columns.size()), columns.data());
  for (unsigned int i = 0; i < count; ++i) {
    gtk_list_store_insert_with_values(store, nullptr, -1, m_stringCellIndex, items[i].utf8_str().data(), -1);
  }
  GTKDisableEvents();
  gtk_combo_box_set_model(combo, GTK_TREE_MODEL(store));
  GTKEnableEvents();
  g_object_unref(store);

  // wx keeps a client data slot per item.
  m_clientData.Insert(nullptr, 0, count);
  for (unsigned int i = 0; i < count; ++i) {
    AssignNewItemClientData(i, clientData, i, type);
  }
  InvalidateBestSize();
  return static_cast<int>(count - 1);
}
