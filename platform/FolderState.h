#pragma once

#include <string>

// What is at a path a program is given, and what became of a folder it
// writes into: to say why it failed, or would.

// Whether something other than a plain file (a folder, a FIFO, a device) is
// at `path`, following links.
bool IsSomethingElseThanAFile(const std::string& path);

// Whether a folder (or a link to one) is at `path`.
bool FolderExists(const std::string& path);

// Whether the file system holding `path` has less than `room` bytes left
// for this user.
bool FileSystemFull(const std::string& path, unsigned long long room = 1024ULL * 1024);
