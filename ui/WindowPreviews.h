#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/OutputFormats.h"
#include "ui/StylePreview.h"

class PreviewPane;
class PrivateFolder;
class SignalWatch;
class wxWindow;

// The shipped document previewed in place of a missing or empty one.
inline std::string PreviewSamplePath(const std::string& exeDir) { return exeDir + "/samples/sample.rst"; }

// The previews of the options window: one pane per page, converting into one
// private folder that goes when the window closes, by Save, Cancel, the
// close box or a signal (SIGTERM, SIGINT, SIGHUP).
class WindowPreviews {
 public:
  // `quit` ends the window with the given exit status; a signal calls it
  // after ending the previews.
  WindowPreviews(const std::string& rstFile, const std::string& exeDir, std::function<void(int status)> quit);
  ~WindowPreviews();
  WindowPreviews(const WindowPreviews&) = delete;
  WindowPreviews& operator=(const WindowPreviews&) = delete;

  // The file the previews convert: the document or the sample.
  const std::string& Document() const { return document.path; }
  const std::string& Folder() const;

  // Makes the preview area for the next page, a child of `page`.
  PreviewPane* AddPane(wxWindow* page, PreviewView view, StylePreview::CommandFor command);
  // The page at `index` is shown: its preview starts (the first one once
  // the window is drawn), and once that first one is done the other pages
  // convert ahead of being shown.
  void PageShown(std::size_t index);
  // Ends every conversion and removes the folder: the window is closing.
  void End();

 private:
  PreviewDocument document;
  std::string exeDir;
  std::unique_ptr<PrivateFolder> folder;
  std::unique_ptr<SignalWatch> signals;
  std::vector<PreviewPane*> panes;  // owned by the window hierarchy
  bool anyShown = false;
};
