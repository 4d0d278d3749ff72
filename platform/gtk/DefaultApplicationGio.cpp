#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

#include "platform/IndependentPrograms.h"

namespace {

template <typename T>
struct Unref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, Unref<T>>;

struct FreeString {
  void operator()(gchar* text) const { g_free(text); }
};
struct FreeStrings {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};

// One word of a desktop entry's Exec line with its field codes filled in:
// %f %F the path, %u %U its URI, %% a percent sign; the others (icon,
// name, location, deprecated ones) are dropped.
std::string FillIn(const std::string& word, const std::string& path, const std::string& uri, bool& named) {
  std::string filled;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%' || i + 1 == word.size()) {
      filled.push_back(word[i]);
      continue;
    }
    const char code = word[++i];
    if (code == 'f' || code == 'F') {
      filled += path;
      named = true;
    } else if (code == 'u' || code == 'U') {
      filled += uri;
      named = true;
    } else if (code == '%') {
      filled.push_back('%');
    }
  }
  return filled;
}

// The command that opens `path` with the application the desktop gives
// files like `like`.
std::vector<std::string> CommandOpening(const std::string& path, const std::string& like) {
  const GObjectPtr<GFile> likeFile(g_file_new_for_path(like.c_str()));
  const GObjectPtr<GAppInfo> application(g_file_query_default_handler(likeFile.get(), nullptr, nullptr));
  if (!application) {
    return {};
  }
  // A program that wants a terminal (a terminal editor's entry) would find
  // none: passed over, as such an editor named in $VISUAL is.
  if (G_IS_DESKTOP_APP_INFO(application.get()) &&
      g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(application.get()), "Terminal") != FALSE) {
    return {};
  }
  const char* line = g_app_info_get_commandline(application.get());
  gint count = 0;
  gchar** words = nullptr;
  // Only split into words as the desktop entry quotes them: no shell runs.
  if (line == nullptr || g_shell_parse_argv(line, &count, &words, nullptr) == FALSE) {
    return {};
  }
  const std::unique_ptr<gchar*, FreeStrings> owned(words);
  const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  const std::unique_ptr<gchar, FreeString> uri(g_file_get_uri(file.get()));
  std::vector<std::string> command;
  bool named = false;
  for (gint i = 0; i < count; ++i) {
    std::string word = FillIn(words[i], path, uri.get(), named);
    if (!word.empty()) {
      command.push_back(std::move(word));
    }
  }
  if (!command.empty() && !named) {
    command.push_back(path);
  }
  return command;
}

}  // namespace

std::vector<std::string> DefaultApplicationCommand(const std::string& path) { return CommandOpening(path, path); }

std::vector<std::string> DefaultApplicationCommandAs(const std::string& path, const std::string& like) {
  return CommandOpening(path, like);
}
