#pragma once

class wxNotebook;

// Width the notebook needs to show all its tab titles side by side, or 0 when
// the toolkit cannot tell. Its best size covers only the pages, so at that
// width the tabs scroll and some titles hide behind arrows.
int AllTabsWidth(wxNotebook* notebook);
