/*
 * Holds the Linux wording; the included extern declarations give these const arrays external
 * linkage, which they would otherwise lack.
 */
#include "messages/PlatformWords.h"

const char kNotifyDescription[] = "Tell the desktop how each conversion ended (for the desktop entry)";
const char kEndingStatusLines[] =
    "  signal  ended by SIGTERM, SIGINT or SIGHUP, each passed on to a converter running then\n";
const char kEditorChoiceAdvice[] =
    "set $VISUAL to a graphical editor, or choose an application for the file on the desktop";
