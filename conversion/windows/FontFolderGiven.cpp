/*
 * Sets the Windows choice: rst2pdf is told the installation's font folder.
 */
#include "conversion/InstallationLayout.h"

const bool kConverterGetsFontFolder = true;
