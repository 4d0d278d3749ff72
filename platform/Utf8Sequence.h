#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence starting at `pos` of `s`, with
// the code point it encodes, or 0 when none starts there.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t pos, char32_t& codePoint);

// The same, but the three-byte forms of surrogates count too: they are how
// lone surrogates (of file names that are not valid UTF-16) are written.
std::size_t Utf8FormLength(const std::string& s, std::size_t pos, char32_t& codePoint);

// Whether `bytes` is well-formed UTF-8 throughout (no surrogate forms).
bool IsValidUtf8(const std::string& bytes);

// Appends the UTF-8 form of `codePoint`, surrogates included.
void AppendUtf8(std::string& out, char32_t codePoint);
