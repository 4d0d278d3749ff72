/*
 * Checks how an editor setting and a document position become the argument list that starts a
 * graphical editor at a line. The first test hands settings straight to EditorCommand; the second
 * goes through UsersEditorCommand, which takes them from VISUAL and EDITOR in the process
 * environment, so it sets and clears both itself. In either test an empty list means there is no
 * such editor to start.
 */
#include "ui/EditorCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* editor;  // $VISUAL or $EDITOR
  std::string file;
  // Zero means no line: gedit then gets the file alone, without "+0".
  int line;
  std::vector<std::string> expected;  // empty: not an editor to start at a line
};

TEST(EditorCommand, EachKnownEditorTakesTheLineItsWay) {
  const Case cases[] = {
      {"gedit", "a.rst", 12, {"gedit", "+12", "a.rst"}},
      {"/usr/bin/gvim -f", "a.rst", 3, {"/usr/bin/gvim", "-f", "+3", "a.rst"}},
      {"emacs", "a.rst", 3, {"emacs", "+3", "a.rst"}},
      {"kate", "a.rst", 7, {"kate", "--line", "7", "a.rst"}},
      {"geany", "a.rst", 7, {"geany", "-l", "7", "a.rst"}},
      {"code --wait", "dir/a.rst", 9, {"code", "--wait", "-g", "dir/a.rst:9"}},
      {"subl", "a.rst", 9, {"subl", "a.rst:9"}},
      {"sublime_text", "a.rst", 9, {"sublime_text", "a.rst:9"}},
      {"notepad++ -multiInst", "a.rst", 5, {"notepad++", "-multiInst", "-n5", "a.rst"}},
      {"runemacs", "a.rst", 3, {"runemacs", "+3", "a.rst"}},
      {"gedit", "a.rst", 0, {"gedit", "a.rst"}},
      {"gedit", "-odd.rst", 2, {"gedit", "+2", "./-odd.rst"}},
      // Names an editor could read as an option, a command or a file of arguments.
      {"gvim", "+:!touch x", 1, {"gvim", "+1", "./+:!touch x"}},
      {"gvim", "+:!touch x", 0, {"gvim", "./+:!touch x"}},
      {"emacs", "--eval=(x)", 1, {"emacs", "+1", "./--eval=(x)"}},
      {"code", "@args", 1, {"code", "-g", "./@args:1"}},
      {"kate", " -x", 1, {"kate", "--line", "1", "./ -x"}},
      {"gedit", "/home/w/+x.rst", 2, {"gedit", "+2", "/home/w/+x.rst"}},
      {"gedit", ".hidden.rst", 2, {"gedit", "+2", ".hidden.rst"}},
      // Terminal editors, and the graphical ones asked to stay in the terminal.
      {"vim", "a.rst", 2, {}},
      {"nano", "a.rst", 2, {}},
      {"emacs -nw", "a.rst", 2, {}},
      {"gvim -v", "a.rst", 2, {}},
      {"", "a.rst", 2, {}},
      {"unknown-editor", "a.rst", 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorCommand(c.editor, c.file, c.line), c.expected) << c.editor;
  }
}

// A terminal editor in VISUAL does not end the search: with vim there, kate from EDITOR is still
// used.
TEST(EditorCommand, VisualFirstThenEditorWhenVisualIsNoGraphicalEditor) {
  setenv("VISUAL", "vim", 1);
  setenv("EDITOR", "kate", 1);
  EXPECT_EQ(UsersEditorCommand("a.rst", 4), (std::vector<std::string>{"kate", "--line", "4", "a.rst"}));
  setenv("VISUAL", "gedit", 1);
  EXPECT_EQ(UsersEditorCommand("a.rst", 4), (std::vector<std::string>{"gedit", "+4", "a.rst"}));
  unsetenv("VISUAL");
  setenv("EDITOR", "nano", 1);
  EXPECT_TRUE(UsersEditorCommand("a.rst", 4).empty());
  // Leaves neither variable set for tests that run later in this process.
  unsetenv("EDITOR");
}

}  // namespace
