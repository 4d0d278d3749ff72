#pragma once

#include <string>

// Where `path` leads through every link, as a whole path (C:\... or
// \\server\share\...); empty when it leads nowhere (not there yet, or a
// link to nothing).
std::wstring FinalPathOf(const std::wstring& path);
