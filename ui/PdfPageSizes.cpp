/*
 * Keeps page sizes as fractions of a point and gives them out rounded or exact. Both lookups check
 * the index, so a page that does not exist gets an empty answer.
 */
#include "ui/PdfPageSizes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

void PdfPageSizes::Reserve(int count) { sizes.reserve(static_cast<std::size_t>(std::max(count, 0))); }

void PdfPageSizes::Add(double width, double height) { sizes.emplace_back(width, height); }

wxSize PdfPageSizes::Rounded(int index) const {
  if (index < 0 || index >= Count()) {
    return wxSize();
  }
  const wxRealPoint& size = sizes[static_cast<std::size_t>(index)];
  return wxSize(static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y)));
}

// The pointer leads into the vector: a later Add or Reserve may move the sizes and leave it
// dangling.
const wxRealPoint* PdfPageSizes::Drawable(int index, const wxSize& pixels) const {
  if (index < 0 || index >= Count() || pixels.GetWidth() <= 0 || pixels.GetHeight() <= 0) {
    return nullptr;
  }
  const wxRealPoint& size = sizes[static_cast<std::size_t>(index)];
  return size.x > 0 && size.y > 0 ? &size : nullptr;
}
