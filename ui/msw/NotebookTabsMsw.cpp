#include "ui/NotebookTabs.h"

#include <algorithm>

#include <wx/notebook.h>

#include <windows.h>
#include <commctrl.h>

// A single-row tab control hides the tabs that do not fit behind arrows, and
// the notebook's best size covers only its pages. Each tab is its title with
// the control's padding (6 pixels a side by default) and a frame; the tab
// control's own figures win where it already knows them.
int AllTabsWidth(wxNotebook* notebook) {
  const int pad = notebook->FromDIP(6);
  int titles = 0;
  for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
    titles += notebook->GetTextExtent(notebook->GetPageText(page)).GetWidth() + 2 * pad + notebook->FromDIP(2);
  }
  const auto tabs = static_cast<HWND>(notebook->GetHandle());
  int right = 0;
  for (int index = 0; index < TabCtrl_GetItemCount(tabs); ++index) {
    RECT place{};
    if (TabCtrl_GetItemRect(tabs, index, &place) != FALSE) {
      right = std::max(right, static_cast<int>(place.right));
    }
  }
  // Room for the selected tab, which stands out past the others, and the border.
  return std::max(titles, right) + notebook->FromDIP(8);
}
