#include "ui/FastFillComboBox.h"

// A Windows combo box takes a batch of items without redoing anything per
// item that would cost much: the toolkit's own insertion is kept.
int FastFillComboBox::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                    wxClientDataType type) {
  return wxComboBox::DoInsertItems(items, pos, clientData, type);
}
