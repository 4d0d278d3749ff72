/*
 * Converts a document again as its folder reports changes. FollowSaves feeds the changes and the
 * time to a DocumentFollow, which decides when to convert; the loop ends only when the folder is
 * gone.
 */
#include "app/DocumentWatch.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/Presenter.h"
#include "conversion/DocumentFollow.h"
#include "messages/Messages.h"
#include "platform/FileWatch.h"

namespace {

// Steady time, so setting the system clock cannot stretch or cut a wait.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Present(const std::string& path) {
  // With an error code, exists() returns false on failure instead of throwing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

}  // namespace

int FollowSaves(const std::string& rstFile, const std::function<void()>& convert) {
  int error = 0;
  const std::unique_ptr<FileWatch> watch = WatchFile(rstFile, error);
  if (!watch) {
    Presenter::WriteToStderr(WatchFailedMessage(rstFile, error, kFolderWatcher));
    return 1;
  }
  // The watch already stands here, so a save during the first conversion is not missed.
  DocumentFollow follow(Present(rstFile));
  convert();
  for (;;) {
    if (watch->Wait(follow.WaitMs(NowMs()))) {
      const FolderChanges changes = watch->TakeChanges();
      if (changes.folderGone) {
        Presenter::WriteToStderr(WatchedFolderGoneMessage(rstFile));
        return 1;
      }
      if (changes.touched) {
        follow.Touched(NowMs());
      }
    }
    switch (follow.Settle(NowMs(), Present(rstFile))) {
      case DocumentFollow::Step::kConvert:
        convert();
        break;
      case DocumentFollow::Step::kGone:
        Presenter::WriteToStderr(DocumentGoneMessage(rstFile));
        break;
      case DocumentFollow::Step::kNothing:
        break;
    }
  }
}
