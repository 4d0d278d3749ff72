#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileWatch.h"
#include "platform/FolderWay.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/FinalPath.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WindowsCalls.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kReadSize = 16 * 1024;
// Everything that can change what the document's name stands for.
constexpr DWORD kNameChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
// A folder above only for its folders made, removed or renamed: files
// written beside the way wake nothing.
constexpr DWORD kWayChanges = FILE_NOTIFY_CHANGE_DIR_NAME;

// Whether `folder` lies inside `above`, however deep.
bool Inside(const std::string& folder, const std::string& above) {
  if (folder.size() <= above.size() || !SameFileName(above, folder.substr(0, above.size()))) {
    return false;
  }
  return above.back() == '\\' || folder[above.size()] == '\\';
}

// Where `document` leads through every link; empty when it leads nowhere.
std::string Target(const std::string& document) { return Utf16ToUtf8(FinalPathOf(Utf8ToUtf16(document))); }

// ReadDirectoryChangesW's own failures as errno values: a drive whose file
// system reports no changes (some network and virtual drives), and the
// system's resources for pending reads used up.
int ReadFailureAsErrno(DWORD code) {
  switch (code) {
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return ENOSYS;
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return ErrnoFromWindowsError(code);
  }
}

// A folder read for changes without a wait: the read completes into the
// buffer and sets the watch's one event.
class FolderRead {
 public:
  FolderRead(FolderToWatch place, HANDLE folder, HANDLE ready) : place(std::move(place)), folder(folder) {
    overlapped.hEvent = ready;
  }
  ~FolderRead() {
    if (pending) {
      // The system writes into the buffer until the read is over.
      CurrentWindowsCalls().CancelRead(folder.Get(), &overlapped);
      while (!HasOverlappedIoCompleted(&overlapped)) {
        CurrentWindowsCalls().Sleep(std::chrono::milliseconds(1));
      }
    }
  }
  FolderRead(const FolderRead&) = delete;
  FolderRead& operator=(const FolderRead&) = delete;

  const FolderToWatch& Watches() const { return place; }
  bool Failed() const { return failed; }

  // Asks for the next changes; false, with the last error set, when the
  // folder cannot be read.
  bool Start() {
    pending = CurrentWindowsCalls().ReadChanges(folder.Get(), buffer.data(), kReadSize,
                                                place.HoldsDocument() ? kNameChanges : kWayChanges, &overlapped) != 0;
    failed = !pending;
    return pending;
  }

  // Takes a completed read, if any, and asks again. `touched`: a name
  // looked for was among the changes, or changes were lost; true returned
  // when the way to a name may have changed or the folder can no longer be
  // read.
  bool Take(bool& touched) {
    if (!pending || !HasOverlappedIoCompleted(&overlapped)) {
      return false;
    }
    pending = false;
    DWORD got = 0;
    const bool read = CurrentWindowsCalls().OverlappedResult(folder.Get(), &overlapped, &got) != 0;
    if (!read && GetLastError() != ERROR_NOTIFY_ENUM_DIR) {
      // The folder went: what was on the way to the name may have changed.
      touched = true;
      failed = true;
      return true;
    }
    if (!read || got == 0) {
      // More changed than the buffer held: any of it may be ours, the way
      // to a name included. Looked at again, not missed.
      touched = true;
      const bool way = std::any_of(place.lookouts.begin(), place.lookouts.end(),
                                   [](const Lookout& lookout) { return !lookout.document; });
      return !Start() || way;
    }
    bool wayChanged = false;
    for (DWORD at = 0;;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data() + at);
      // A folder on the way counts when it is made, removed or renamed, not
      // when what is in it changes (its time of last write).
      const bool placed = change->Action != FILE_ACTION_MODIFIED;
      const std::string name =
          Utf16ToUtf8(std::wstring(change->FileName, change->FileNameLength / sizeof(wchar_t)));
      for (const Lookout& lookout : place.lookouts) {
        if ((lookout.document || placed) && SameFileName(lookout.name, name)) {
          touched = true;
          wayChanged = wayChanged || !lookout.document;
        }
      }
      if (change->NextEntryOffset == 0) {
        break;
      }
      at += change->NextEntryOffset;
    }
    return !Start() || wayChanged;
  }

 private:
  FolderToWatch place;
  FileHandle folder;
  OVERLAPPED overlapped{};
  alignas(DWORD) std::array<BYTE, kReadSize> buffer{};
  bool pending = false;
  bool failed = false;
};

// Opens `folder` for reading its changes; the errno value when it cannot.
int OpenFolder(const std::string& name, FileHandle& handle) {
  const std::wstring folder = WidePath(name);
  const DWORD attributes = CurrentWindowsCalls().Attributes(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastErrorAsErrno();
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return ENOTDIR;
  }
  // Shared for everything, deletion included: a watch must not keep anyone
  // from removing or renaming what is in the folder.
  handle.Reset(CurrentWindowsCalls().Create(folder.c_str(), FILE_LIST_DIRECTORY,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED));
  return handle.Valid() ? 0 : LastErrorAsErrno();
}

// Reads the changes of every folder on the way to the document, and, when
// it is a link, on the way to the file it leads to; all complete into one
// event: that is the handle to wait for. Whatever changes the way is
// watched anew, so that a folder removed and made again, a folder above
// renamed away and back, or a link pointed elsewhere, is followed.
class DirectoryChangesWatch final : public FileWatch {
 public:
  DirectoryChangesWatch(HANDLE ready, std::string document) : ready(ready), document(std::move(document)) {}

  // The errno value of watching the document's own folder, 0 when it is watched.
  int Arm() {
    target = Target(document);
    int ownFolderError = ENOENT;
    std::vector<std::unique_ptr<FolderRead>> now;
    for (FolderToWatch& place : FoldersToWatch(document, target)) {
      const bool own = place.ownFolder;
      std::unique_ptr<FolderRead> kept = Kept(place);
      if (!kept) {
        FileHandle folder;
        int error = OpenFolder(place.folder, folder);
        if (error == 0) {
          kept = std::make_unique<FolderRead>(std::move(place), folder.Release(), ready.Get());
          if (!kept->Start()) {
            error = ReadFailureAsErrno(GetLastError());
            kept.reset();
          }
        }
        if (error != 0) {
          if (own) {
            ownFolderError = error;
          }
          continue;  // gone or not to be watched: the folder before it tells when it is back
        }
      }
      if (own) {
        ownFolderError = 0;
      }
      now.push_back(std::move(kept));
    }
    reads = std::move(now);
    return ownFolderError;
  }

  std::intptr_t Handle() const override { return reinterpret_cast<std::intptr_t>(ready.Get()); }

  bool Wait(int timeoutMs) override {
    return CurrentWindowsCalls().WaitFor(ready.Get(), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) ==
           WAIT_OBJECT_0;
  }

  FolderChanges TakeChanges() override {
    FolderChanges changes;
    // Before looking: a read that completes meanwhile sets it again.
    CurrentWindowsCalls().Unsignal(ready.Get());
    std::vector<std::string> changed;
    for (const std::unique_ptr<FolderRead>& read : reads) {
      if (read->Take(changes.touched)) {
        changed.push_back(read->Watches().folder);
      }
    }
    // A save through a link may be a link pointed elsewhere.
    const bool retargeted = changes.touched && !SameFileName(Target(document), target);
    if (!changed.empty() || retargeted) {
      // What lies below a changed place on the way may be other folders
      // now, under the same names: those are opened anew.
      reads.erase(std::remove_if(reads.begin(), reads.end(),
                                 [&changed](const std::unique_ptr<FolderRead>& read) {
                                   return read->Failed() ||
                                          std::any_of(changed.begin(), changed.end(), [&read](const std::string& above) {
                                            return Inside(read->Watches().folder, above);
                                          });
                                 }),
                  reads.end());
      Arm();
      changes.folderGone = reads.empty();
    }
    return changes;
  }

 private:
  // The read already running for `place`, taken out of `reads`, if it still
  // reads and looks for the same names.
  std::unique_ptr<FolderRead> Kept(const FolderToWatch& place) {
    std::unique_ptr<FolderRead> kept;
    for (auto& read : reads) {
      if (read && !read->Failed() && SameFileName(read->Watches().folder, place.folder) &&
          read->Watches().lookouts == place.lookouts) {
        kept = std::move(read);
        break;
      }
    }
    return kept;
  }

  FileHandle ready;
  std::string document;
  std::string target;  // where the document led when last armed
  std::vector<std::unique_ptr<FolderRead>> reads;
};

}  // namespace

const FolderWatcher kFolderWatcher = FolderWatcher::kDirectoryChanges;

// Windows' own rule for file names: case does not count.
bool SameFileName(const std::string& one, const std::string& other) {
  if (one == other) {
    return true;
  }
  const std::wstring wideOne = Utf8ToUtf16(one);
  const std::wstring wideOther = Utf8ToUtf16(other);
  return CompareStringOrdinal(wideOne.c_str(), static_cast<int>(wideOne.size()), wideOther.c_str(),
                              static_cast<int>(wideOther.size()), TRUE) == CSTR_EQUAL;
}

std::unique_ptr<FileWatch> WatchFile(const std::string& filePath, int& error) {
  std::error_code absoluteError;
  const fs::path document = fs::absolute(fs::path(WidePath(filePath)), absoluteError).lexically_normal();
  if (absoluteError || !document.has_filename()) {
    error = absoluteError ? ENOENT : EISDIR;
    return nullptr;
  }
  // Manual reset: one completion may stand for several reads.
  HANDLE const ready = CurrentWindowsCalls().NewEvent();
  if (ready == nullptr) {
    error = LastErrorAsErrno();
    return nullptr;
  }
  auto watch = std::make_unique<DirectoryChangesWatch>(ready, Utf16ToUtf8(document.wstring()));
  error = watch->Arm();
  if (error != 0) {
    return nullptr;
  }
  return watch;
}
