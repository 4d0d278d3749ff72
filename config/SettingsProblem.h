#pragma once

#include <string>
#include <vector>

// Something the settings store met that the user is to be told about. The
// store only reports; the application words and shows it.
struct SettingsProblem {
  enum class Kind {
    EmptyDocumentPath,  // a value was to be recorded for the document path ""
    EntryWithoutPath,   // `count` entries in the file had no document path
    VarWithoutName,     // `count` variables in the file had no name
    Unreadable,         // the file is there but could not be read (`error`)
    TooLarge,           // the file is larger than any settings file (`size`)
    OverLimits,         // nesting, text runs or entity declarations beyond a settings file's
    Malformed,          // not well-formed XML: `detail` says what, at `line`
    NotSettings,        // the root element is `detail`, not "quorel"
    Unstorable,         // `document`'s settings cannot be written (`detail` says why)
    KeptUnusable,       // the unusable file was kept as `keptPath` and replaced
    KeepFailed,         // the unusable file could not be kept as `keptPath` (`error`); nothing saved
    WriteFailed,        // the new file could not be written (`error`)
    LockBusy,           // another process held `lockPath` for the whole wait; nothing saved
    LockUnusable,       // `lockPath` could not be opened or locked (`error`); nothing saved
    LockWaitStopped,    // the caller stopped the wait for `lockPath`; nothing saved
  };

  Kind kind = Kind::Unreadable;
  std::string path;  // the settings file
  int error = 0;
  int line = 0;
  int count = 0;
  unsigned long long size = 0;
  std::string detail;
  std::string document;
  std::string keptPath;
  std::string lockPath;
};

// Why settings are Unstorable, as `detail` says it.
inline constexpr char kUnstorableTooLong[] = "too long";
inline constexpr char kUnstorableNotXmlText[] = "not XML text";

using SettingsProblems = std::vector<SettingsProblem>;
