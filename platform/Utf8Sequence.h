#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence starting at `pos` of `s`, with
// the code point it encodes, or 0 when none starts there.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t pos, char32_t& codePoint);

// The same, but the three-byte forms of surrogates count too: they are how
// lone surrogates (of file names that are not valid UTF-16) are written.
std::size_t Utf8FormLength(const std::string& s, std::size_t pos, char32_t& codePoint);

// Whether the three-byte forms of surrogates are read as characters.
enum class SurrogateForms { Refused, Taken };

// Walks `bytes`: `character(codePoint)` for each well-formed sequence,
// `stray(byte)` for each byte that starts none.
template <typename Character, typename Stray>
void ForEachUtf8Character(const std::string& bytes, SurrogateForms forms, Character character, Stray stray) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t codePoint = 0;
    const std::size_t length = forms == SurrogateForms::Taken ? Utf8FormLength(bytes, pos, codePoint)
                                                              : Utf8SequenceLength(bytes, pos, codePoint);
    if (length == 0) {
      stray(static_cast<unsigned char>(bytes[pos]));
      ++pos;
    } else {
      character(codePoint);
      pos += length;
    }
  }
}

// Whether `bytes` is well-formed UTF-8 throughout (no surrogate forms).
bool IsValidUtf8(const std::string& bytes);

// Appends the UTF-8 form of `codePoint`, surrogates included.
void AppendUtf8(std::string& out, char32_t codePoint);
