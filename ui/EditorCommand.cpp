#include "ui/EditorCommand.h"

#include <cctype>
#include <string_view>

#include "platform/UserCommand.h"

namespace {

// How each graphical editor takes a line, from its own documentation.
enum class LineForm {
  kPlusLine,     // +N file
  kLineOption,   // --line N file
  kDashL,        // -l N file
  kDashNJoined,  // -nN file
  kGotoColon,    // -g file:N
  kFileColon,    // file:N
};

struct Editor {
  std::string_view program;
  LineForm form;
};

// By the names ProgramName gives: on Windows "Code.exe" is "code".
constexpr Editor kEditors[] = {
    {"gedit", LineForm::kPlusLine},     {"pluma", LineForm::kPlusLine},      {"gvim", LineForm::kPlusLine},
    {"emacs", LineForm::kPlusLine},     {"runemacs", LineForm::kPlusLine},   {"kate", LineForm::kLineOption},
    {"kwrite", LineForm::kLineOption},  {"geany", LineForm::kDashL},         {"code", LineForm::kGotoColon},
    {"codium", LineForm::kGotoColon},   {"code-oss", LineForm::kGotoColon},  {"subl", LineForm::kFileColon},
    {"sublime_text", LineForm::kFileColon}, {"notepad++", LineForm::kDashNJoined},
};

// Options that make an editor above run in the terminal after all.
constexpr std::string_view kTerminalOptions[] = {"-nw", "--no-window-system", "-v"};

// An editor reads an argument that starts with "-", "+", "@" or "/" (on
// Windows) as an option, a command or a file of arguments: a file name that
// starts with anything but a letter, a digit or a path's own characters is
// given from the current folder, as a file and nothing else.
std::string AsFileArgument(const std::string& file) {
  const unsigned char first = file.empty() ? 0 : static_cast<unsigned char>(file.front());
  const bool plain = std::isalnum(first) != 0 || first == '_' || first == '.' || first >= 0x80 ||
#ifdef _WIN32
                     first == '\\';
#else
                     first == '/';
#endif
  return plain ? file : "./" + file;
}

}  // namespace

std::vector<std::string> EditorCommand(const std::string& editor, const std::string& file, int line) {
  std::vector<std::string> command = CommandWords(editor);
  if (command.empty()) {
    return {};
  }
  const std::string name = ProgramName(command.front());
  const Editor* known = nullptr;
  for (const Editor& candidate : kEditors) {
    if (candidate.program == name) {
      known = &candidate;
    }
  }
  if (known == nullptr) {
    return {};
  }
  for (std::size_t i = 1; i < command.size(); ++i) {
    for (const std::string_view option : kTerminalOptions) {
      if (command[i] == option) {
        return {};
      }
    }
  }
  const std::string number = std::to_string(line);
  const std::string path = AsFileArgument(file);
  if (line <= 0) {
    command.push_back(path);
    return command;
  }
  switch (known->form) {
    case LineForm::kPlusLine:
      command.insert(command.end(), {"+" + number, path});
      break;
    case LineForm::kLineOption:
      command.insert(command.end(), {"--line", number, path});
      break;
    case LineForm::kDashL:
      command.insert(command.end(), {"-l", number, path});
      break;
    case LineForm::kDashNJoined:
      command.insert(command.end(), {"-n" + number, path});
      break;
    case LineForm::kGotoColon:
      command.insert(command.end(), {"-g", path + ":" + number});
      break;
    case LineForm::kFileColon:
      command.push_back(path + ":" + number);
      break;
  }
  return command;
}

std::vector<std::string> UsersEditorCommand(const std::string& file, int line) {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::optional<std::string> value = EnvironmentValue(variable);
    if (value) {
      std::vector<std::string> command = EditorCommand(*value, file, line);
      if (!command.empty()) {
        return command;
      }
    }
  }
  return {};
}
