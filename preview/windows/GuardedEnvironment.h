#pragma once

#include <string>

// For a program to be kept off the network by the guard (preview/NetworkGuard.h):
// writes the guard into a folder of its own in `folder`, unless it is there,
// and returns the environment block (CREATE_UNICODE_ENVIRONMENT) to start
// the program with: this process's own, with the guard's folder first on
// PYTHONPATH. Empty, with `error` set, when the guard could not be written.
std::wstring GuardedEnvironment(const std::string& folder, int& error);
