/*
 * Holds the Windows wording of the texts that differ by platform.
 */
#include "messages/PlatformWords.h"

const char kNotifyDescription[] = "Tell the desktop how each conversion ended (accepted; nothing on Windows yet)";
const char kEndingStatusLines[] =
    "  Ctrl+C  0xC000013A: ended by Ctrl+C, Ctrl+Break or its console closed, which a converter running then gets too\n";
// The two literals join into one string; the space ending the first keeps "for" and "the" apart.
const char kEditorChoiceAdvice[] =
    "set VISUAL to an editor such as Notepad++, Visual Studio Code or Sublime Text, or choose a program for "
    "the file's type in Windows' settings";
