#include "ui/NotebookTabs.h"

#include <wx/notebook.h>

// Windows' tab control puts tabs that do not fit into more rows, never
// behind arrows, so the notebook's own best size does.
int AllTabsWidth(wxNotebook* /*notebook*/) { return 0; }
