#pragma once

#include <functional>
#include <string>


// Where the preview's page belongs.
struct WebViewPlaces {
  std::string documentFolder;      // relative links resolve here; its files may be shown
  std::string installationFolder;  // the styles and whatever else ships; its files may be shown
  std::string workFolder;          // the view's own files; it goes with the window
};

// What the HTML preview's web view may load, free of WebKit so that it can
// be tested alone. The page is shown on a scheme of the view's own, at a
// path inside the document's folder, so that its relative links resolve as
// they would beside the document, while the page itself stays in the
// private folder.
inline constexpr char kPreviewScheme[] = "quorel-preview";

// The URI of the page `pageName` (a file name), shown as if it lay in
// `documentFolder`: every byte of the path percent-encoded.
std::string PreviewPageUri(const std::string& documentFolder, const std::string& pageName);

// The file behind a request on the preview scheme for `path` (the URI's
// path, percent-decoded): `pagePath` for the page's own URI, a file under
// the document's or the installation's folder as it is named, or "" for
// anything else (a path that climbs with "..", another folder).
std::string PreviewRequestFile(const std::string& path, const WebViewPlaces& places, const std::string& pagePath);

// The view's content rules (WebKit's content blocker format, JSON): every
// load is blocked but the preview scheme and file: URLs under the
// document's and the installation's folders.
std::string PreviewContentRules(const WebViewPlaces& places);

// What a clicked link to a local file does: a document (text, a picture, a
// PDF, an office file) opens in the desktop's viewer for its type; anything
// else, and whatever could run (a file with an execute permission, a
// program, a script, a launcher), is only shown in the file manager; a
// folder, nothing.
enum class LinkedFileAction { kOpen, kShowInFolder, kNothing };
// `mimeType`: the type the desktop gives the file's name and content;
// `regular`, `executable`: what its mode says.
LinkedFileAction LinkedFileActionFor(const std::string& mimeType, bool regular, bool executable,
                                     const std::function<bool(const std::string& type, const std::string& of)>& isA);
