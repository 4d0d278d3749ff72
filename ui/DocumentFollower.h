#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "conversion/DocumentFollow.h"
#include "platform/EventLoopWakeups.h"
#include "platform/FileWatch.h"

// Follows the saves of one document from the event loop: its folder is
// watched (no polling), and once a burst of saves has settled `saved` runs;
// `gone` runs once when the document has disappeared. Following stops
// without a word when the folder cannot be watched or goes.
class DocumentFollower {
 public:
  struct Calls {
    std::function<bool()> present;  // whether the document counts as there now
    std::function<void()> saved;
    std::function<void()> gone;
  };

  DocumentFollower(const std::string& path, EventLoopWakeups& wakeups, Calls calls);
  ~DocumentFollower();
  DocumentFollower(const DocumentFollower&) = delete;
  DocumentFollower& operator=(const DocumentFollower&) = delete;

  bool Following() const { return watch != nullptr; }
  void Stop();

 private:
  void FolderChanged();
  void Settle();
  void WaitForQuiet();

  Calls calls;
  DocumentFollow follow;
  std::unique_ptr<FileWatch> watch;
  std::unique_ptr<EventLoopWakeups::Watch> ready;
  wxTimer quiet;
};
