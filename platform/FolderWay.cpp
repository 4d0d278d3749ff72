/*
 * Turns a document's path, and its link target's, into one merged list of folders with the names
 * to look for in each. FoldersToWatch walks the document first and the target second through
 * AddWayTo, which extends entries already in the list.
 */
#include "platform/FolderWay.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

void AddWayTo(const std::string& path, bool documentWay, std::vector<FolderToWatch>& places) {
  const fs::path whole = fs::u8path(path);
  std::vector<std::string> parts;
  for (const fs::path& part : whole.relative_path()) {
    // A trailing slash gives an empty part, which would otherwise count as the last name.
    if (!part.empty() && part != ".") {
      parts.push_back(part.u8string());
    }
  }
  fs::path folder = whole.has_root_path() ? whole.root_path() : fs::path(".");
  // For "/a/b.txt", "/" looks for "a", then "/a" looks for "b.txt" as the document; the file
  // itself gets no entry.
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const bool last = index + 1 == parts.size();
    const Lookout lookout{parts[index], last};
    const std::string name = folder.u8string();
    auto place = std::find_if(places.begin(), places.end(),
                              [&name](const FolderToWatch& one) { return SameFileName(one.folder, name); });
    if (place == places.end()) {
      places.push_back({name, {}, false});
      place = std::prev(places.end());
    }
    if (std::find(place->lookouts.begin(), place->lookouts.end(), lookout) == place->lookouts.end()) {
      place->lookouts.push_back(lookout);
    }
    // Or-ed, so that the target's walk cannot clear what the document's set.
    place->ownFolder = place->ownFolder || (last && documentWay);
    folder /= fs::u8path(parts[index]);
  }
}

}  // namespace

bool operator==(const Lookout& one, const Lookout& other) {
  return one.document == other.document && SameFileName(one.name, other.name);
}

bool FolderToWatch::HoldsDocument() const {
  return std::any_of(lookouts.begin(), lookouts.end(), [](const Lookout& lookout) { return lookout.document; });
}

std::vector<FolderToWatch> FoldersToWatch(const std::string& document, const std::string& target) {
  std::vector<FolderToWatch> places;
  AddWayTo(document, true, places);
  if (!target.empty() && !SameFileName(target, document)) {
    AddWayTo(target, false, places);
  }
  return places;
}
