#pragma once

#include <wx/combobox.h>

// A wxComboBox that, while empty, takes a batch of items (Append or Set of an
// array) by filling a new GTK list and handing it to the widget in one step.
// Row by row, every new row makes GTK update the drop-down's menu, which with
// thousands of items costs more than all the rest of building the window.
class FastFillComboBox : public wxComboBox {
 public:
  using wxComboBox::wxComboBox;

 protected:
  int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                    wxClientDataType type) override;
};
