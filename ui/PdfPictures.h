#pragma once

#include <string>

// The most pixels a picture inside a previewed PDF page may have: drawing
// one takes some four bytes a pixel, at once, however small it is shown.
// 40 million is a 7300 x 5500 photograph, more than any camera's.
inline constexpr long long kMostPicturePixels = 40'000'000;

// The pixel count of the largest picture a PDF file holds, read from each
// image object's /Width and /Height (a stream's dictionary is always plain
// text, whatever its data's compression); -1 when a size is not a plain
// number, so cannot be known before drawing.
long long LargestPicturePixels(const std::string& pdf);

// Whether every picture in the PDF file may be drawn; false with `error`
// saying why not.
bool PicturesDrawable(const std::string& pdf, std::string& error);
