#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence starting at `pos` of `s`, with
// the code point it encodes, or 0 when none starts there.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t pos, char32_t& codePoint);
