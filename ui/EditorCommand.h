#pragma once

#include <string>
#include <vector>

// The command that opens `file` at `line` (0: at its start) in the editor
// `editor` names (the value of $VISUAL or $EDITOR: a program, perhaps with
// options), when that is a graphical editor known to take a line; empty
// otherwise: a terminal editor would need a terminal the window does not
// have, and an unknown one may take the line number for a file name.
// A file name that an editor could read as an option or a command ("-x",
// "+cmd", "@file") is given as "./name".
std::vector<std::string> EditorCommand(const std::string& editor, const std::string& file, int line);

// The same for the user's editor: $VISUAL, else $EDITOR.
std::vector<std::string> UsersEditorCommand(const std::string& file, int line);
