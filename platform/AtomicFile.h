#pragma once

#include <string>

// Outcome of a file operation: the error number of what failed, 0 on success.
struct FileResult {
  int error = 0;
  bool Ok() const { return error == 0; }
};

// Replaces `path` with `bytes` so that a crash at any moment leaves either the
// complete old file or the complete new one: the bytes go to a temporary file
// in the same folder, are flushed to disk, and one rename puts them in place.
// The new file keeps the old one's permissions, readable and writable by its
// owner at least. When `path` is a symbolic link, the file it leads to is the
// one replaced, with the temporary file beside it, and the link stays.
FileResult WriteFileAtomically(const std::string& path, const std::string& bytes);

// Keeps the current file at `path` as a copy named `keptBase`, or, when that
// name is taken, `keptBase` followed by ".1", ".2", ...: an earlier copy is
// never replaced. `keptPath` receives the name used. `path` is not touched;
// when it is a symbolic link, the file it leads to is the one kept.
FileResult KeepCopy(const std::string& path, const std::string& keptBase, std::string& keptPath);
