#pragma once

#include <string>

// Outcome of a file operation: empty `error` on success, otherwise the
// reason a person can read (the system's own words).
struct FileResult {
  std::string error;
  bool Ok() const { return error.empty(); }
};

// Replaces `path` with `bytes` so that a crash at any moment leaves either the
// complete old file or the complete new one: the bytes go to a temporary file
// in the same folder, are flushed to disk, and one rename puts them in place.
FileResult WriteFileAtomically(const std::string& path, const std::string& bytes);

// Keeps the current file at `path` under `keptPath` (replacing an older copy)
// without touching `path` itself.
FileResult KeepCopy(const std::string& path, const std::string& keptPath);
