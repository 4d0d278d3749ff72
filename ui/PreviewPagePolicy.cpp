/*
 * Decides which files and URLs the HTML preview may load, and what a clicked link to a local file
 * does, working on strings alone without touching the disk. PreviewPageUri gives the page an
 * invented name inside the document's folder, and PreviewRequestFile turns that name back into the
 * real page file, so both must build it in the same way. PreviewContentRules states the allowed
 * folders once more as JSON for WebKit. LinkedFileActionFor stands apart from these.
 */
#include "ui/PreviewPagePolicy.h"

#include "platform/PercentEncoding.h"

namespace {

std::string PageName(const std::string& pagePath) {
  const std::string::size_type slash = pagePath.rfind('/');
  return slash == std::string::npos ? pagePath : pagePath.substr(slash + 1);
}

// Another name than any of the document's own files is likely to have.
std::string ShownName(const std::string& pageName) { return ".quorel-preview-" + pageName; }

// The added slash lets one search find a last component too: "/a/.." becomes "/a/../". A path
// ending in a slash is refused as well, since "/a/" becomes "/a//", while a name such as "a..b"
// passes.
bool Climbs(const std::string& path) {
  const std::string marked = path + "/";
  return marked.find("/../") != std::string::npos || marked.find("/./") != std::string::npos ||
         marked.find("//") != std::string::npos;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  // The closing slash keeps "/docs" from matching "/docs2/x". The folder itself does not count as
  // being under it, and an empty or relative folder holds nothing.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return !folder.empty() && folder[0] == '/' && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// A URL prefix as a rule's regular expression: what percent-encoding leaves
// plain holds no character special there but ".".
std::string UrlPattern(const std::string& url) {
  std::string pattern = "^";
  for (const char c : url) {
    if (c == '.') {
      // This appends two backslashes and a dot. JSON reading leaves one backslash, so the regular
      // expression sees an escaped dot.
      pattern += "\\\\.";
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The text starts with a comma, so it can only follow another rule in the array.
std::string AllowRule(const std::string& pattern) {
  return R"(,{"trigger":{"url-filter":")" + pattern + R"("},"action":{"type":"ignore-previous-rules"}})";
}

// Ends in a slash so that the rule for "/docs" does not also allow "/docs2".
std::string FolderUrl(const std::string& folder) {
  return "file://" + PercentEncodedPath(folder == "/" ? folder : folder + "/");
}

}  // namespace

std::string PreviewPageUri(const std::string& documentFolder, const std::string& pageName) {
  // For "/" the folder becomes empty, or the path would start with "//", which Climbs refuses when
  // the page is requested.
  const std::string folder = documentFolder == "/" ? std::string() : documentFolder;
  return std::string(kPreviewScheme) + "://page" + PercentEncodedPath(folder + "/" + ShownName(pageName));
}

std::string PreviewRequestFile(const std::string& path, const WebViewPlaces& places, const std::string& pagePath) {
  if (path.empty() || path[0] != '/' || Climbs(path)) {
    return {};
  }
  const std::string folder = places.documentFolder == "/" ? std::string() : places.documentFolder;
  // Tested before the folders: the shown name also lies under the document's folder and would
  // otherwise be returned as a file there.
  if (!pagePath.empty() && path == folder + "/" + ShownName(PageName(pagePath))) {
    return pagePath;
  }
  if (IsUnder(path, places.documentFolder) || IsUnder(path, places.installationFolder)) {
    return path;
  }
  return {};
}

std::string PreviewContentRules(const WebViewPlaces& places) {
  // The block rule has to come first, because "ignore-previous-rules" lifts only the rules before
  // it.
  std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
  rules += AllowRule(UrlPattern(std::string(kPreviewScheme) + "://page/"));
  for (const std::string* folder : {&places.documentFolder, &places.installationFolder}) {
    if (!folder->empty() && (*folder)[0] == '/') {
      rules += AllowRule(UrlPattern(FolderUrl(*folder)));
    }
  }
  return rules + "]";
}

LinkedFileAction LinkedFileActionFor(const std::string& mimeType, bool regular, bool executable,
                                     const std::function<bool(const std::string&, const std::string&)>& isA) {
  // Comes before the execute test, since folders usually carry that permission too.
  if (!regular) {
    return LinkedFileAction::kNothing;
  }
  if (executable) {
    return LinkedFileAction::kShowInFolder;
  }
  // Types the desktop may run, or hand to something that does, whatever the file's mode.
  for (const char* runnable :
       {"application/x-desktop", "application/x-executable", "application/x-sharedlib", "application/x-shellscript",
        "application/x-msdownload", "application/x-ms-dos-executable", "application/x-msi", "application/x-java-archive",
        "application/x-perl", "application/x-python-bytecode", "application/x-flatpakref", "application/vnd.flatpak.ref",
        "application/x-ms-shortcut", "application/javascript", "text/x-python", "text/javascript"}) {
    if (isA(mimeType, runnable)) {
      return LinkedFileAction::kShowInFolder;
    }
  }
  // Whole families are matched by prefix, so "image/png" opens through its first six characters.
  // An empty type matches no prefix.
  for (const char* prefix : {"image/", "audio/", "video/", "application/vnd.oasis.opendocument.",
                             "application/vnd.openxmlformats-officedocument."}) {
    if (mimeType.compare(0, std::string(prefix).size(), prefix) == 0) {
      return LinkedFileAction::kOpen;
    }
  }
  for (const char* document : {"text/plain", "application/pdf", "application/postscript", "application/msword",
                               "application/epub+zip", "application/rtf"}) {
    if (isA(mimeType, document)) {
      return LinkedFileAction::kOpen;
    }
  }
  return LinkedFileAction::kShowInFolder;
}
