#include "ui/AccessibleName.h"

#include <windows.h>

#include <oleacc.h>
#include <wx/dataview.h>

namespace {

// The toolkit's list reports its window name as its accessible one; this
// gives it a name of its own, as GTK's accessible does, and leaves the rows
// and everything else to the toolkit.
class NamedListAccessible : public wxDataViewCtrlAccessible {
 public:
  NamedListAccessible(wxDataViewCtrl* list, const wxString& name) : wxDataViewCtrlAccessible(list), name(name) {}

  wxAccStatus GetName(int childId, wxString* text) override {
    if (childId != wxACC_SELF) {
      return wxDataViewCtrlAccessible::GetName(childId, text);
    }
    *text = name;
    return wxACC_OK;
  }

 private:
  wxString name;
};

}  // namespace

void SetAccessibleName(wxDataViewCtrl* list, const wxString& name) {
  list->SetAccessible(new NamedListAccessible(list, name));  // owned by the list
}

// What a screen reader asks: the list window's client object, through
// Active Accessibility.
wxString AccessibleName(wxDataViewCtrl* list) {
  IAccessible* accessible = nullptr;
  if (AccessibleObjectFromWindow(list->GetHWND(), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(&accessible)) != S_OK ||
      accessible == nullptr) {
    return wxString();
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  wxString result;
  if (accessible->get_accName(self, &name) == S_OK && name != nullptr) {
    result = wxString(name, SysStringLen(name));
    SysFreeString(name);
  }
  accessible->Release();
  return result;
}
