#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "messages/Said.h"
#include "process/RunLimits.h"
#include "platform/PlainFile.h"
#include "ui/PdfDocument.h"
#include "ui/PdfPageSizes.h"
#include "ui/PdfPictures.h"

namespace {

// Poppler's core reads its settings from one object of its own, made once.
void MakeGlobalParams() {
  static std::once_flag made;
  std::call_once(made, [] { globalParams = std::make_unique<GlobalParams>(); });
}

class SplashPdfDocument final : public PdfDocument {
 public:
  explicit SplashPdfDocument(std::string givenBytes) : bytes(std::move(givenBytes)) {
    // The stream reads the bytes in place: they live as long as the document.
    auto* stream = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
    document = std::make_unique<PDFDoc>(stream);  // takes the stream
    if (!document->isOk()) {
      return;
    }
    const int count = document->getNumPages();
    sizes.Reserve(count);
    for (int number = 1; number <= count; ++number) {
      double width = document->getPageCropWidth(number);
      double height = document->getPageCropHeight(number);
      // A page turned a quarter is shown turned.
      if (document->getPageRotate(number) % 180 != 0) {
        std::swap(width, height);
      }
      sizes.Add(width, height);
    }
  }

  bool Readable() const { return document->isOk(); }
  int Error() const { return document->getErrorCode(); }

  int PageCount() const override { return sizes.Count(); }

  wxSize PointSize(int index) const override { return sizes.Rounded(index); }

  wxImage Render(int index, const wxSize& pixels) const override {
    const wxRealPoint* const points = sizes.Drawable(index, pixels);
    if (points == nullptr) {
      return wxImage();
    }
    SplashColor white = {255, 255, 255};
    SplashOutputDev output(splashModeRGB8, 1, false, white);
    output.setFontAntialias(true);
    output.setVectorAntialias(true);
    output.startDoc(document.get());
    const double horizontal = 72.0 * pixels.GetWidth() / points->x;
    const double vertical = 72.0 * pixels.GetHeight() / points->y;
    document->displayPageSlice(&output, index + 1, horizontal, vertical, 0, false, true, false, 0, 0,
                               pixels.GetWidth(), pixels.GetHeight());
    SplashBitmap* const bitmap = output.getBitmap();
    if (bitmap == nullptr || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) {
      return wxImage();
    }
    // Rounding may leave the bitmap a pixel short of what was asked: the
    // rest stays white.
    wxImage image(pixels.GetWidth(), pixels.GetHeight(), false);
    image.SetRGB(wxRect(pixels), 255, 255, 255);
    const int width = std::min(bitmap->getWidth(), pixels.GetWidth());
    const int height = std::min(bitmap->getHeight(), pixels.GetHeight());
    const unsigned char* rows = bitmap->getDataPtr();
    for (int y = 0; y < height; ++y) {
      std::memcpy(image.GetData() + static_cast<std::ptrdiff_t>(y) * pixels.GetWidth() * 3,
                  rows + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize(), static_cast<std::size_t>(width) * 3);
    }
    return image;
  }

 private:
  std::string bytes;
  std::unique_ptr<PDFDoc> document;
  PdfPageSizes sizes;
};

}  // namespace

std::unique_ptr<PdfDocument> OpenPdfDocument(const std::string& path, std::string& error) {
  std::string bytes;
  const PlainFileRead read = ReadPlainFile(path, static_cast<std::uint64_t>(kBackgroundFileSizeLimit), bytes);
  switch (read.state) {
    case PlainFileRead::State::Read:
      break;
    case PlainFileRead::State::Missing:
      error = Said("the PDF file is not there");
      return nullptr;
    case PlainFileRead::State::Unreadable:
      error = std::generic_category().message(read.error);
      return nullptr;
    case PlainFileRead::State::TooLarge:
      error = Said("the PDF file is larger than a preview reads");
      return nullptr;
  }
  // A picture too large to draw (a few kilobytes of JPEG may claim
  // 13000 x 13000 pixels) is not drawn at all: the window's memory stays
  // bounded whatever the document holds.
  if (!PicturesDrawable(bytes, error)) {
    return nullptr;
  }
  MakeGlobalParams();
  auto opened = std::make_unique<SplashPdfDocument>(std::move(bytes));
  if (!opened->Readable()) {
    error = Fill(Said("not a PDF file (poppler's error %1)"), {std::to_string(opened->Error())});
    return nullptr;
  }
  if (opened->PageCount() == 0) {
    error = Said("the PDF file has no pages");
    return nullptr;
  }
  return opened;
}
