// The size of the pictures in a PDF file, read before any is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/PdfPictures.h"

namespace {

TEST(PdfPictures, TheLargestPictureIsFoundFromItsDictionary) {
  struct Case {
    const char* name;
    std::string pdf;
    // Width times height of the largest picture, as 13000 * 13000 = 169000000; 0 when there is no
    // picture, -1 when a size cannot be read from the dictionary.
    long long pixels;
  };
  // A page has a width and height here too, but it is no image: its 99999 by 99999 must not count,
  // alone or beside a real picture.
  const std::string page = "3 0 obj\n<< /Type /Page /Width 99999 /Height 99999 >>\nendobj\n";
  const std::vector<Case> cases = {
      {"no picture", page, 0},
      {"one picture, as the converter writes it",
       page + "4 0 obj\n<< /Type /XObject /Subtype /Image /Width 13000 /Height 13000 /BitsPerComponent 8 "
              "/Filter /DCTDecode /Length 2 >>\nstream\nxx\nendstream\nendobj\n",
       169000000},
      {"written without spaces", "4 0 obj<</Subtype/Image/Height 20/Width 30/Length 0>>stream\n", 600},
      {"the largest of two",
       "4 0 obj<</Subtype /Image /Width 10 /Height 10>>stream\nendstream\n"
       "5 0 obj<</Subtype /Image /Width 100 /Height 50 /DecodeParms << /Columns 100 >> >>stream\nendstream\n",
       5000},
      {"a size by reference cannot be known", "4 0 obj<</Subtype /Image /Width 7 0 R /Height 10>>stream\n", -1},
      {"a size missing cannot be known", "4 0 obj<</Subtype /Image /Height 10>>stream\n", -1},
      {"a name that only begins alike", "4 0 obj<</Subtype /ImageMask /Width 5 /Height 5>>stream\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The inputs are bare fragments without a cross-reference table, so the answer has to come
    // from the dictionaries' own text.
    EXPECT_EQ(LargestPicturePixels(c.pdf), c.pixels);
  }
}

}  // namespace
