#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview/StylePreview.h"
#include "ui/WindowPages.h"

class wxWindow;

// The previews of the options window: one pane per page, converting into one
// private folder. The one owner of what the previews leave: End() stops
// every converter and removes the folder, whichever way the window closes
// (Save, Cancel, the close box, any signal it can catch, or the display gone). While the window
// is open the previews follow the document's saves; a document missing or
// empty at the start, for which the sample stands in, takes the sample's
// place once it is saved with something in it.
class WindowPreviews {
 public:
  // `quit` ends the window with the given exit status; a signal calls it
  // after ending the previews.
  WindowPreviews(const std::string& rstFile, const std::string& exeDir, std::function<void(int status)> quit);
  ~WindowPreviews();
  WindowPreviews(const WindowPreviews&) = delete;
  WindowPreviews& operator=(const WindowPreviews&) = delete;

  // The file the previews convert: the document or the sample.
  const std::string& Document() const;

  // Makes the preview area for the next page (`format`'s), a child of `page`.
  wxWindow* AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                       StylePreview::CommandFor command);
  void Select(std::size_t page, const std::string& style);
  void PageShown(std::size_t page);
  void End();

 private:
  // The platform's previews: converting and showing on Linux, a line saying
  // there are none elsewhere.
  class Impl;
  std::unique_ptr<Impl> impl;
};
