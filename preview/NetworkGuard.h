#pragma once

#include <string>

#include "platform/BackgroundProcess.h"

// The guard that keeps a Python program off the network where the system
// lends an unprivileged program no network cut for its children (Windows):
// preview/network-guard/sitecustomize.py, written as kNetworkGuardFileName
// into a folder named kNetworkGuardFolderName, which is put first on the
// program's PYTHONPATH; Python runs it at start-up, and it then runs the
// user's own sitecustomize, if any. It holds for a program that is Python
// (or started by one, or by a batch file: the environment passes on) and
// reads PYTHONPATH: not for a program that is not Python, nor for a Python
// started with -E, -I or -S, or whose ._pth file sets its path.
inline constexpr char kNetworkGuardFolderName[] = "network-guard";
inline constexpr char kNetworkGuardFileName[] = "sitecustomize.py";

// The guard's text, as it is in the source tree.
const char* NetworkGuardScript();

// The PYTHONPATH a guarded program is given: the guard's folder first, then
// what the user had (`users`, this platform's list of folders), so that the
// user's own modules, and their sitecustomize, are found as before.
std::string GuardedPythonPath(const std::string& guardFolder, const std::string& users);

// Readies the guard for a program to be started with `limits` kept off the
// network: where the platform has no cut of its own, writes the guard into
// limits.folder and sets limits.networkGuard; where it has one, does
// nothing. False, with `error` set, when the guard could not be readied.
bool ReadyNetworkGuard(BackgroundLimits& limits, int& error);
