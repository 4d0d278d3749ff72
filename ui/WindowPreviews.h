#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "platform/BackgroundPrograms.h"
#include "ui/PreviewScheduler.h"
#include "ui/WindowPages.h"

class DocumentFollower;
class OptionsWindowHost;
class PreviewPane;
class PrivateFolder;
class EndingSignals;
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
  WindowPreviews(const std::string& rstFile, const std::string& exeDir, OptionsWindowHost& host,
                 std::function<void(int status)> quit);
  ~WindowPreviews();
  WindowPreviews(const WindowPreviews&) = delete;
  WindowPreviews& operator=(const WindowPreviews&) = delete;

  // The file the previews convert: the document or the sample.
  const std::string& Document() const { return document.path; }

  // Makes the preview area for the next page (`format`'s), a child of `page`.
  PreviewPane* AddPane(wxWindow* page, const OutputFormat& format, PreviewView view,
                       StylePreview::CommandFor command);
  void Select(std::size_t page, const std::string& style);
  void PageShown(std::size_t page);
  void End();

 private:
  void Follow(const std::string& rstFile);
  void DocumentSaved(const std::string& rstFile);
  void DocumentGone();

  PreviewDocument document;
  std::string exeDir;
  OptionsWindowHost& host;
  std::unique_ptr<PrivateFolder> folder;
  std::unique_ptr<EventLoopWakeups> wakeups;
  std::unique_ptr<PreviewScheduler> scheduler;  // its converters are watched by `wakeups`
  std::unique_ptr<EndingSignals> signals;
  std::unique_ptr<DocumentFollower> follower;
  std::vector<PreviewPane*> panes;  // owned by the window hierarchy
  wxTimer drawnLimit;               // should the first page never report being drawn
  bool anyShown = false;
};
