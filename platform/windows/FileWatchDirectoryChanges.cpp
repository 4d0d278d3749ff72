#include <windows.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileWatch.h"
#include "platform/windows/FileHandle.h"
#include "platform/windows/SystemError.h"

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

// One name looked for in one folder: the document's in its own folder, or
// the next folder on the way to it in the folder above.
struct Lookout {
  std::wstring folder;
  std::wstring name;
  bool document = false;
};

// The folders from the root down to the document's own, each with the name
// it holds on the way.
std::vector<Lookout> WayTo(const fs::path& document) {
  std::vector<Lookout> way;
  fs::path folder = document.root_path();
  for (const fs::path& part : document.relative_path()) {
    way.push_back({folder.wstring(), part.wstring(), false});
    folder /= part;
  }
  if (!way.empty()) {
    way.back().document = true;
  }
  return way;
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
  FolderRead(Lookout lookout, HANDLE folder, HANDLE ready) : lookout(std::move(lookout)), folder(folder) {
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

  const Lookout& Looksout() const { return lookout; }
  bool Failed() const { return failed; }

  // Asks for the next changes; false when the folder cannot be read.
  bool Start() {
    const DWORD filter = lookout.document ? kNameChanges : kWayChanges;
    pending = ReadDirectoryChangesW(folder.Get(), buffer.data(), kReadSize, FALSE, filter, nullptr, &overlapped,
                                    nullptr) != 0;
    failed = !pending;
    return pending;
  }

  // Takes a completed read, if any, and asks again. `touched`: the name was
  // among the changes (or some were lost); true returned when the way to
  // the document changed or the folder can no longer be read.
  bool Take(bool& touched) {
    if (!pending || !HasOverlappedIoCompleted(&overlapped)) {
      return false;
    }
    pending = false;
    DWORD got = 0;
    const bool read = GetOverlappedResult(folder.Get(), &overlapped, &got, FALSE) != 0;
    if (!read) {
      // The folder went: what was on the way to the name may have changed.
      touched = true;
      failed = true;
      return true;
    }
    if (got == 0) {
      // More changed than the buffer held: any of it may be ours.
      touched = true;
      return !Start() || !lookout.document;
    }
    bool wayChanged = false;
    for (DWORD at = 0;;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data() + at);
      if (SameName(lookout.name, change->FileName, change->FileNameLength / sizeof(wchar_t))) {
        touched = true;
        wayChanged = wayChanged || !lookout.document;
      }
      if (change->NextEntryOffset == 0) {
        break;
      }
      at += change->NextEntryOffset;
    }
    return !Start() || wayChanged;
  }

 private:
  Lookout lookout;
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
  handle.Reset(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  return handle.Valid() ? 0 : LastErrorAsErrno();
}

// Reads the changes of every folder on the way to the document, which all
// complete into one event: that is the handle to wait for. Whatever changes
// the way is watched anew, so that a folder removed and made again, or a
// folder above renamed away and back, is followed.
class DirectoryChangesWatch final : public FileWatch {
 public:
  DirectoryChangesWatch(HANDLE ready, fs::path document) : ready(ready), document(std::move(document)) {}

  // The errno value of watching the document's own folder, 0 when it is watched.
  int Arm() {
    int ownFolderError = ENOENT;
    std::vector<std::unique_ptr<FolderRead>> now;
    for (Lookout& lookout : WayTo(document)) {
      std::unique_ptr<FolderRead> kept = Kept(lookout);
      if (!kept) {
        FileHandle folder;
        const int error = OpenFolder(lookout.folder, folder);
        if (error != 0) {
          if (lookout.document) {
            ownFolderError = error;
          }
          continue;  // gone or not to be watched: the folder before it tells when it is back
        }
        kept = std::make_unique<FolderRead>(std::move(lookout), folder.Release(), ready.Get());
        if (!kept->Start()) {
          if (kept->Looksout().document) {
            ownFolderError = ReadFailureAsErrno(GetLastError());
          }
          continue;
        }
      }
      if (kept->Looksout().document) {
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
    std::size_t firstChanged = reads.size();
    for (std::size_t index = 0; index < reads.size(); ++index) {
      const bool wayChanged = reads[index]->Take(changes.touched);
      if (wayChanged && firstChanged == reads.size()) {
        firstChanged = index;
      }
    }
    if (firstChanged < reads.size()) {
      // What lies below a changed place on the way may be other folders
      // now, under the same names: those are opened anew.
      const bool keepChanged = !reads[firstChanged]->Failed();
      reads.erase(reads.begin() + static_cast<std::ptrdiff_t>(firstChanged + (keepChanged ? 1 : 0)), reads.end());
      Arm();
      changes.folderGone = reads.empty();
    }
    return changes;
  }

 private:
  // The read already running for `lookout`, taken out of `reads`, if it still reads.
  std::unique_ptr<FolderRead> Kept(const Lookout& lookout) {
    std::unique_ptr<FolderRead> kept;
    for (auto& read : reads) {
      if (read && !read->Failed() && read->Looksout().document == lookout.document &&
          SameName(read->Looksout().folder, lookout.folder) && SameName(read->Looksout().name, lookout.name)) {
        kept = std::move(read);
        break;
      }
    }
    return kept;
  }

  FileHandle ready;
  fs::path document;
  std::vector<std::unique_ptr<FolderRead>> reads;  // from the root down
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
