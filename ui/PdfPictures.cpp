/*
 * Judges a PDF's pictures by scanning its raw bytes, without parsing the file or decoding any
 * picture. LargestPicturePixels finds each image dictionary and has NumberAfter read its width and
 * height. PicturesDrawable compares the largest product with the limit and words the refusal; a
 * size that cannot be read is refused too.
 */
#include "ui/PdfPictures.h"

#include <cctype>

#include "messages/Said.h"

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes above 127 can
// be in a plain char.
bool IsDelimiter(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '/' || c == '>' || c == '<' || c == '[' || c == '('; }

// The whole number after `key` in `dictionary`; -1 when there is none or it
// is a reference ("12 0 R") or anything but digits.
long long NumberAfter(const std::string& dictionary, const std::string& key) {
  std::string::size_type at = 0;
  while ((at = dictionary.find(key, at)) != std::string::npos) {
    at += key.size();
    if (at < dictionary.size() && !IsDelimiter(dictionary[at])) {
      continue;  // a longer name that begins alike
    }
    while (at < dictionary.size() && std::isspace(static_cast<unsigned char>(dictionary[at])) != 0) {
      ++at;
    }
    long long value = 0;
    std::string::size_type digits = at;
    // Digits stop being taken once the value reaches 2^40. A digit left over then looks like a
    // second number below, and the answer is -1.
    while (digits < dictionary.size() && std::isdigit(static_cast<unsigned char>(dictionary[digits])) != 0 &&
           value < (1LL << 40)) {
      value = value * 10 + (dictionary[digits] - '0');
      ++digits;
    }
    if (digits == at) {
      return -1;
    }
    std::string::size_type next = digits;
    while (next < dictionary.size() && std::isspace(static_cast<unsigned char>(dictionary[next])) != 0) {
      ++next;
    }
    // "12 0 R": a reference to the number, not the number.
    if (next < dictionary.size() && std::isdigit(static_cast<unsigned char>(dictionary[next])) != 0) {
      return -1;
    }
    return value;
  }
  return -1;
}

}  // namespace

long long LargestPicturePixels(const std::string& pdf) {
  long long largest = 0;
  std::string::size_type at = 0;
  while ((at = pdf.find("/Subtype", at)) != std::string::npos) {
    // 8 is the length of "/Subtype". Moving `at` past it lets the search go on after a `continue`.
    std::string::size_type name = at + 8;
    at = name;
    while (name < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[name])) != 0) {
      ++name;
    }
    // A name that only begins alike, such as "/ImageMask", does not count.
    if (pdf.compare(name, 6, "/Image") != 0 || (name + 6 < pdf.size() && !IsDelimiter(pdf[name + 6]))) {
      continue;
    }
    // The image object's dictionary: from its "obj" to its "stream".
    const std::string::size_type begin = pdf.rfind("obj", at);
    const std::string::size_type end = pdf.find("stream", at);
    // Where a marker is missing, the start or end of the file takes its place.
    const std::string dictionary =
        pdf.substr(begin == std::string::npos ? 0 : begin,
                   (end == std::string::npos ? pdf.size() : end) - (begin == std::string::npos ? 0 : begin));
    const long long width = NumberAfter(dictionary, "/Width");
    const long long height = NumberAfter(dictionary, "/Height");
    // One unreadable size settles the answer for the whole file, whatever was found before.
    if (width < 0 || height < 0) {
      return -1;
    }
    if (width * height > largest) {
      largest = width * height;
    }
  }
  // Stays 0 when there is no picture, which PicturesDrawable accepts.
  return largest;
}

bool PicturesDrawable(const std::string& pdf, std::string& error) {
  const long long pixels = LargestPicturePixels(pdf);
  if (pixels >= 0 && pixels <= kMostPicturePixels) {
    return true;
  }
  // Whole millions, rounded down: 48,600,000 pixels are reported as 48.
  error = pixels < 0 ? Said("a picture in it has a size that cannot be read before drawing, so it is not drawn")
                     : Fill(Said("a picture in it has %1 million pixels, more than the preview draws (%2 million); "
                                 "the conversion itself is not affected"),
                            {std::to_string(pixels / 1000000), std::to_string(kMostPicturePixels / 1000000)});
  return false;
}
