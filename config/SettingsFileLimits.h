#pragma once

#include <string>

// Whether `bytes` stay within what a settings file ever holds: nesting at
// most 256 deep, no text or tag run over 64 KiB, no entity declarations.
// Anything beyond is not a file Quorel wrote, and is refused before parsing.
bool WithinSettingsFileLimits(const std::string& bytes);
