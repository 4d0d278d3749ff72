#pragma once

#include <string>

// A new folder only this user can enter, under the temporary directory
// ($TMPDIR or /tmp), removed with everything in it when the object goes or
// Remove() is called. Its name carries this process's id, so that a later
// process can tell the folder of one that was killed outright.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Empty when the folder could not be made or is already removed.
  const std::string& Path() const { return path; }
  // Why it could not be made (an errno value), and where it was to be.
  int Error() const { return error; }
  const std::string& Parent() const { return parent; }
  void Remove();

  // Removes this user's folders made with `prefix` by processes that no
  // longer run, after ending the programs they noted as running in them
  // (files whose names begin with kRunningNotePrefix).
  static void RemoveAbandoned(const std::string& prefix);

 private:
  std::string path;
  std::string parent;
  int error = 0;
};

// The process that made the private folder `name` ("<prefix>-<pid>-" and
// six letters), 0 when the name is not one of `prefix`'s.
unsigned long OwnerOfPrivateFolder(const std::string& name, const std::string& prefix);

// Names of the notes of running programs inside a private folder.
inline constexpr char kRunningNotePrefix[] = ".running-";
