#pragma once

#include <string>
#include <vector>

// Which folders a file watch (FileWatch.h) watches for a document, the same
// on every platform: each folder on the way from the root to the document's
// name, so that a folder above removed and made again, or renamed away and
// back, is followed; and the same for the file the document leads to when
// it is a link or lies in a linked folder. Paths are UTF-8.

// One name looked for in a watched folder: the document's (or its
// target's), or the next folder on the way to it.
struct Lookout {
  std::string name;
  bool document = false;
};
bool operator==(const Lookout& one, const Lookout& other);

// A folder to watch, with every name looked for in it.
struct FolderToWatch {
  std::string folder;
  std::vector<Lookout> lookouts;
  bool ownFolder = false;  // the document's own folder (not its target's)

  // Whether the document's name (or its target's) is in it: watched for
  // everything done to that name. Any other is watched only for folders made,
  // removed or renamed in it, so that others' files in folders above wake
  // nothing.
  bool HoldsDocument() const;
};

// The folders to watch for `document`, and, when `target` (where it leads
// through links; "" when nowhere) is another path, for `target` too: from
// the root ("." for a relative path) down, a folder on both ways once, with
// the names of both.
std::vector<FolderToWatch> FoldersToWatch(const std::string& document, const std::string& target);

// Whether two names of files in one folder name the same file, by this
// platform's rule.
bool SameFileName(const std::string& one, const std::string& other);
