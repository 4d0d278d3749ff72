#pragma once

#include <wx/string.h>

class wxDataViewCtrl;

// The name a screen reader says for the list, where the toolkit gives no way
// to set it; and what it says now, for tests.
void SetAccessibleName(wxDataViewCtrl* list, const wxString& name);
wxString AccessibleName(wxDataViewCtrl* list);
