// The user's editor as Windows users name it in VISUAL or EDITOR: a full
// path, often under "Program Files" and so in quotes, with ".exe" or not,
// in any case; and the variables read as UTF-16, so that any path survives.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/EditorCommand.h"

namespace {

struct Case {
  const char* editor;
  int line;
  std::vector<std::string> expected;  // empty: not an editor to start at a line
};

TEST(EditorCommandOnWindows, KnownEditorsAreFoundByTheirNamesAsWindowsComparesThem) {
  const std::string file = "C:\\docs\\a.rst";
  const Case cases[] = {
      {"notepad++", 12, {"notepad++", "-n12", file}},
      {"\"C:\\Program Files\\Notepad++\\notepad++.exe\" -multiInst -nosession", 12,
       {"C:\\Program Files\\Notepad++\\notepad++.exe", "-multiInst", "-nosession", "-n12", file}},
      {"C:\\Tools\\NOTEPAD++.EXE", 3, {"C:\\Tools\\NOTEPAD++.EXE", "-n3", file}},
      {"C:/Users/me/AppData/Local/Programs/Microsoft VS Code/Code.exe", 0, {}},  // unquoted spaces: another program
      {"\"C:/Users/me/AppData/Local/Programs/Microsoft VS Code/Code.exe\" --reuse-window", 7,
       {"C:/Users/me/AppData/Local/Programs/Microsoft VS Code/Code.exe", "--reuse-window", "-g", file + ":7"}},
      {"code", 7, {"code", "-g", file + ":7"}},
      {"\"C:\\Program Files\\Sublime Text\\sublime_text.exe\"", 9,
       {"C:\\Program Files\\Sublime Text\\sublime_text.exe", file + ":9"}},
      {"Subl.exe", 9, {"Subl.exe", file + ":9"}},
      {"gvim.exe", 2, {"gvim.exe", "+2", file}},
      {"notepad++.exe", 0, {"notepad++.exe", file}},
      // Not known to take a line, or not a program of its own.
      {"notepad.exe", 2, {}},
      {"C:\\Windows\\System32\\write.exe", 2, {}},
      {"vim.exe", 2, {}},
      {"notepad++.exe.bak", 2, {}},
      {"\"\"", 2, {}},
      {"", 2, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorCommand(c.editor, file, c.line), c.expected) << c.editor;
  }
}

TEST(EditorCommandOnWindows, VisualThenEditorAreReadAsUnicode) {
  // U+00E9 and U+1D11E: outside the ANSI code page, the second even outside the BMP.
  SetEnvironmentVariableW(L"VISUAL", L"\"C:\\Program Files\\\u00e9diteurs \U0001D11E\\Notepad++.exe\"");
  SetEnvironmentVariableW(L"EDITOR", L"code");
  EXPECT_EQ(UsersEditorCommand("C:\\a.rst", 4),
            (std::vector<std::string>{"C:\\Program Files\\\xc3\xa9" "diteurs \xf0\x9d\x84\x9e\\Notepad++.exe", "-n4",
                                      "C:\\a.rst"}));
  SetEnvironmentVariableW(L"VISUAL", L"vim");
  EXPECT_EQ(UsersEditorCommand("C:\\a.rst", 4), (std::vector<std::string>{"code", "-g", "C:\\a.rst:4"}));
  SetEnvironmentVariableW(L"VISUAL", nullptr);
  SetEnvironmentVariableW(L"EDITOR", nullptr);
  EXPECT_TRUE(UsersEditorCommand("C:\\a.rst", 4).empty());
}

}  // namespace
