#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a settings file ever holds. A file beyond these is not one Quorel
// wrote, and is refused before it is parsed; Save refuses to write an entry
// that would break them, so that whatever it writes loads back.

// 100,000 documents take about 22 MB.
inline constexpr std::uint64_t kMaxSettingsFileSize = 64ULL << 20;
// No text or tag run (the bytes from one '<' to the next) is longer.
inline constexpr std::string::size_type kMaxMarkupRun = 65536;
inline constexpr int kMaxNesting = 256;

// Whether `bytes` stay within the limits: nesting at most kMaxNesting deep,
// no run over kMaxMarkupRun, no entity declarations.
bool WithinSettingsFileLimits(const std::string& bytes);

// Whether every stretch of `bytes` between two '<' (and before the first and
// after the last) stays within kMaxMarkupRun.
bool RunsAreShort(std::string_view bytes);
