#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/BackgroundPrograms.h"
#include "platform/PrivateFolder.h"
#include "preview/PreviewScheduler.h"
#include "preview/StylePreview.h"

// The previews of one options window below its widgets: which document they
// convert (the document, or the sample standing in for it), the private
// folder they convert into, how each page's converter is started, and which
// preview each window page has. Knows no toolkit; the window adds the panes
// and follows the document's saves.
class PreviewSession {
 public:
  // The folder of a window killed outright is removed before this one's is
  // made. The converters' ends are watched by `wakeups`, which outlive it.
  PreviewSession(const std::string& rstFile, const std::string& exeDir, EventLoopWakeups& wakeups);
  ~PreviewSession();
  PreviewSession(const PreviewSession&) = delete;
  PreviewSession& operator=(const PreviewSession&) = delete;

  const PreviewDocument& Document() const { return document; }
  const PrivateFolder& Folder() const { return *folder; }
  PreviewScheduler& Scheduler() { return *scheduler; }

  // Whether `rstFile`, the document given, counts as there for its saves to
  // be previewed: a sample standing in gives way only to a document it would
  // not stand in for.
  bool DocumentPresent(const std::string& rstFile) const;
  // `rstFile` was saved with something in it: it is previewed from now on.
  // True when it takes the sample's place. (The scheduler is told apart,
  // once the panes are ready for it.)
  bool TakeSavedDocument(const std::string& rstFile);

  // Adds the next window page's preview, of `format`, its converter's
  // command made by `command`, its states handed to `views`. Kept off the
  // network, and warm where the installation's helper can keep it so.
  // Returns its index in the scheduler.
  std::size_t AddPage(const OutputFormat& format, StylePreview::CommandFor command,
                      PreviewScheduler::PageViews views);
  // The scheduler's preview of window page `page`, if it has one.
  std::optional<std::size_t> PreviewOf(std::size_t page) const;
  void Select(std::size_t page, const std::string& style);

  // Stops every converter and removes the folder with all in it.
  void End();

 private:
  PreviewDocument document;
  std::string exeDir;
  std::unique_ptr<PrivateFolder> folder;
  EventLoopWakeups& wakeups;
  std::unique_ptr<PreviewScheduler> scheduler;  // its converters are watched by `wakeups`
  // Each window page's preview in the scheduler, kNoPreview where its page has none.
  std::vector<std::size_t> previewOf;
  static constexpr std::size_t kNoPreview = std::numeric_limits<std::size_t>::max();
};
