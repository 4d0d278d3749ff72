#pragma once

#include <string>

// What each platform gives the private folders (PrivateFolder.cpp), whose
// naming and whose rule for leftovers are the same on every platform.
// Paths are UTF-8.

// The user's temporary folder, without a trailing separator.
std::string TemporaryFolder();

// Makes the folder `path`, which only this user can enter; EEXIST when the
// name is taken, otherwise an errno value, 0 when made.
int MakePrivateFolder(const std::string& path);

// Whether `path` is a folder itself (never a link to one) that belongs to
// this user.
bool IsOwnRealFolder(const std::string& path);

// Ends the programs noted as running in the abandoned `folder`, where the
// platform does not end them with the process that started them.
void EndProgramsNotedIn(const std::string& folder);

// Removes `path` and everything in it, as far as it can.
void RemoveFolderTree(const std::string& path);
