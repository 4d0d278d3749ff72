#pragma once

// Lets message boxes appear as desktop dialogs where a display can be opened.
// The toolkit's GUI need not be running yet: a conversion that fails opens the
// display for that box alone.
void UseDesktopMessageBoxes();
