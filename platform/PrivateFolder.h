#pragma once

#include <string>

// A new folder only this user can enter, under the temporary directory
// ($TMPDIR or /tmp), removed with everything in it when the object goes or
// Remove() is called.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Empty when the folder could not be made or is already removed.
  const std::string& Path() const { return path; }
  void Remove();

 private:
  std::string path;
};
