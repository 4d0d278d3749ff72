#pragma once

#include <string>

enum class PlainFileState { Missing, Read, Unreadable };

// Reads a plain file whole. Missing: nothing there, or not a plain file (a
// folder of that name). Unreadable: a plain file that could not be read.
PlainFileState ReadPlainFile(const std::string& path, std::string& bytes);
