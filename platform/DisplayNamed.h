#pragma once

// Whether this process's environment names a desktop display at all; it
// opens nothing, so a conversion can ask without loading the GUI libraries.
// Where none is named, no box can show.
bool DisplayIsNamed();
