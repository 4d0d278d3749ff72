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
#include "platform/windows/FileHandle.h"
#include "platform/windows/SystemError.h"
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

bool SameName(const std::wstring& one, const wchar_t* other, std::size_t otherLength) {
  // Windows' own rule for file names: case does not count.
  return CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other, static_cast<int>(otherLength),
                              TRUE) == CSTR_EQUAL;
}

bool SameName(const std::wstring& one, const std::wstring& other) { return SameName(one, other.c_str(), other.size()); }

// Whether `folder` lies inside `above`, however deep.
bool Inside(const std::wstring& folder, const std::wstring& above) {
  if (folder.size() <= above.size() || !SameName(above, folder.c_str(), above.size())) {
    return false;
  }
  return above.back() == L'\\' || folder[above.size()] == L'\\';
}

// One name looked for in a folder: the document's (or its target's), or the
// next folder on the way to it.
struct Lookout {
  std::wstring name;
  bool document = false;
};

bool operator==(const Lookout& one, const Lookout& other) {
  return one.document == other.document && SameName(one.name, other.name);
}

// A folder to watch, with every name looked for in it.
struct Place {
  std::wstring folder;
  std::vector<Lookout> lookouts;
};

// Adds the folders from the root down to `document`'s own, each with the
// name it holds on the way; a folder already there is given the name too.
void AddWayTo(const fs::path& document, std::vector<Place>& places) {
  fs::path folder = document.root_path();
  const fs::path parts = document.relative_path();
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    const Lookout lookout{part->wstring(), std::next(part) == parts.end()};
    auto place = std::find_if(places.begin(), places.end(),
                              [&folder](const Place& one) { return SameName(one.folder, folder.wstring()); });
    if (place == places.end()) {
      places.push_back({folder.wstring(), {}});
      place = std::prev(places.end());
    }
    if (std::find(place->lookouts.begin(), place->lookouts.end(), lookout) == place->lookouts.end()) {
      place->lookouts.push_back(lookout);
    }
    folder /= *part;
  }
}

// Where `document` leads through every link; empty when it leads nowhere
// (not there yet, or a link to nothing).
fs::path Target(const fs::path& document) {
  WindowsCalls& calls = CurrentWindowsCalls();
  // No access asked: only its name is wanted, and nobody is kept from it.
  const FileHandle file(calls.Create(document.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!file.Valid()) {
    return fs::path();
  }
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = calls.FinalPath(file.Get(), path.data(), static_cast<DWORD>(path.size()));
  if (size >= path.size()) {
    path.resize(size);
    size = calls.FinalPath(file.Get(), path.data(), static_cast<DWORD>(path.size()));
  }
  if (size == 0 || size >= path.size()) {
    return fs::path();
  }
  path.resize(size);
  // Given as \\?\C:\... or \\?\UNC\server\share\...
  const std::wstring network = L"\\\\?\\UNC\\";
  const std::wstring local = L"\\\\?\\";
  if (path.compare(0, network.size(), network) == 0) {
    path = L"\\\\" + path.substr(network.size());
  } else if (path.compare(0, local.size(), local) == 0) {
    path = path.substr(local.size());
  }
  return fs::path(path);
}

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
  FolderRead(Place place, HANDLE folder, HANDLE ready) : place(std::move(place)), folder(folder) {
    overlapped.hEvent = ready;
  }
  ~FolderRead() {
    if (pending) {
      // The system writes into the buffer until the read is over.
      CancelIoEx(folder.Get(), &overlapped);
      while (!HasOverlappedIoCompleted(&overlapped)) {
        Sleep(1);
      }
    }
  }
  FolderRead(const FolderRead&) = delete;
  FolderRead& operator=(const FolderRead&) = delete;

  const Place& Watches() const { return place; }
  bool Failed() const { return failed; }

  // Asks for the next changes; false, with the last error set, when the
  // folder cannot be read.
  bool Start() {
    const bool document = std::any_of(place.lookouts.begin(), place.lookouts.end(),
                                      [](const Lookout& lookout) { return lookout.document; });
    pending = CurrentWindowsCalls().ReadChanges(folder.Get(), buffer.data(), kReadSize,
                                                document ? kNameChanges : kWayChanges, &overlapped) != 0;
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
      for (const Lookout& lookout : place.lookouts) {
        if ((lookout.document || placed) &&
            SameName(lookout.name, change->FileName, change->FileNameLength / sizeof(wchar_t))) {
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
  Place place;
  FileHandle folder;
  OVERLAPPED overlapped{};
  alignas(DWORD) std::array<BYTE, kReadSize> buffer{};
  bool pending = false;
  bool failed = false;
};

// Opens `folder` for reading its changes; the errno value when it cannot.
int OpenFolder(const std::wstring& folder, FileHandle& handle) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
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
  DirectoryChangesWatch(HANDLE ready, fs::path document) : ready(ready), document(std::move(document)) {}

  // The errno value of watching the document's own folder, 0 when it is watched.
  int Arm() {
    target = Target(document);
    std::vector<Place> places;
    AddWayTo(document, places);
    if (!target.empty() && !SameName(target.wstring(), document.wstring())) {
      AddWayTo(target, places);
    }
    const std::wstring ownFolder = document.parent_path().wstring();
    int ownFolderError = ENOENT;
    std::vector<std::unique_ptr<FolderRead>> now;
    for (Place& place : places) {
      const bool own = SameName(place.folder, ownFolder);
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
    return WaitForSingleObject(ready.Get(), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) ==
           WAIT_OBJECT_0;
  }

  FolderChanges TakeChanges() override {
    FolderChanges changes;
    // Before looking: a read that completes meanwhile sets it again.
    ResetEvent(ready.Get());
    std::vector<std::wstring> changed;
    for (const std::unique_ptr<FolderRead>& read : reads) {
      if (read->Take(changes.touched)) {
        changed.push_back(read->Watches().folder);
      }
    }
    // A save through a link may be a link pointed elsewhere.
    const bool retargeted = changes.touched && !SameName(Target(document).wstring(), target.wstring());
    if (!changed.empty() || retargeted) {
      // What lies below a changed place on the way may be other folders
      // now, under the same names: those are opened anew.
      reads.erase(std::remove_if(reads.begin(), reads.end(),
                                 [&changed](const std::unique_ptr<FolderRead>& read) {
                                   return read->Failed() ||
                                          std::any_of(changed.begin(), changed.end(), [&read](const std::wstring& above) {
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
  std::unique_ptr<FolderRead> Kept(const Place& place) {
    std::unique_ptr<FolderRead> kept;
    for (auto& read : reads) {
      if (read && !read->Failed() && SameName(read->Watches().folder, place.folder) &&
          read->Watches().lookouts == place.lookouts) {
        kept = std::move(read);
        break;
      }
    }
    return kept;
  }

  FileHandle ready;
  fs::path document;
  fs::path target;  // where the document led when last armed
  std::vector<std::unique_ptr<FolderRead>> reads;
};

}  // namespace

const FolderWatcher kFolderWatcher = FolderWatcher::kDirectoryChanges;

std::unique_ptr<FileWatch> WatchFile(const std::string& filePath, int& error) {
  std::error_code absoluteError;
  const fs::path document = fs::absolute(fs::path(WidePath(filePath)), absoluteError).lexically_normal();
  if (absoluteError || !document.has_filename()) {
    error = absoluteError ? ENOENT : EISDIR;
    return nullptr;
  }
  // Manual reset: one completion may stand for several reads.
  HANDLE const ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ready == nullptr) {
    error = LastErrorAsErrno();
    return nullptr;
  }
  auto watch = std::make_unique<DirectoryChangesWatch>(ready, document);
  error = watch->Arm();
  if (error != 0) {
    return nullptr;
  }
  return watch;
}
