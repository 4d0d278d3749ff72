#pragma once

#include <string>

// The converted HTML page as the user's browser is given it, where no web
// view shows it in the window. The page is converted into the preview's
// private folder, away from the pictures and files the document names by
// relative paths; a <base> of the document's folder makes those resolve
// there, as in the window's own view, while nothing is written beside the
// document. A base would send the page's links within itself
// (href="#part") to the folder too, so those are given the page's own URL.
//
// `html`: the converted page; `folderUrl`: the document's folder as a URL
// ending in "/"; `pageUrl`: the URL of the file the result is written to.
// A page that sets a base of its own is left as it is.
std::string BrowserPage(const std::string& html, const std::string& folderUrl, const std::string& pageUrl);

// A Windows path ("C:\folder\file", "\\server\share\file", either slash)
// as a file: URL, every byte but the drive's colon, the separators and
// the unreserved ones percent-encoded; ending in "/" when `folder`.
std::string WindowsFileUrl(const std::string& path, bool folder);
