#pragma once

#include <string>

// A path as a URL's path: each byte outside the unreserved set and "/"
// written as %XX, so that any path comes through byte for byte.
std::string PercentEncodedPath(const std::string& path);
