/*
 * Opens a PDF file with Poppler and draws its pages as wxWidgets images. OpenPdfDocument reads the
 * whole file into memory, has its pictures checked before Poppler parses it, and turns down a file
 * without pages. The object it returns measures the pages once, when built; Render then loads the
 * page it needs, paints it through Cairo and copies the pixels out.
 */
#include "ui/PdfDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "messages/Said.h"
#include "ui/PdfPageSizes.h"
#include "ui/PdfPictures.h"

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

class PopplerPdfDocument final : public PdfDocument {
 public:
  explicit PopplerPdfDocument(PopplerDocument* document) : document(document) {
    const int count = poppler_document_get_n_pages(document);
    sizes.Reserve(count);
    for (int index = 0; index < count; ++index) {
      // Each page is let go at once; Render takes it again when it is drawn.
      const std::unique_ptr<PopplerPage, GObjectUnref> page(poppler_document_get_page(document, index));
      double width = 0;
      double height = 0;
      if (page) {
        poppler_page_get_size(page.get(), &width, &height);
      }
      // A page Poppler cannot load still gets an entry, 0 x 0, so that the pages after it keep
      // their index.
      sizes.Add(width, height);
    }
  }

  int PageCount() const override { return sizes.Count(); }

  wxSize PointSize(int index) const override { return sizes.Rounded(index); }

  wxImage Render(int index, const wxSize& pixels) const override {
    const wxRealPoint* const points = sizes.Drawable(index, pixels);
    if (points == nullptr) {
      return wxImage();
    }
    const std::unique_ptr<PopplerPage, GObjectUnref> page(poppler_document_get_page(document.get(), index));
    if (!page) {
      return wxImage();
    }
    const std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.GetWidth(), pixels.GetHeight()));
    const std::unique_ptr<cairo_t, ContextDestroy> context(cairo_create(surface.get()));
    // A PDF page does not paint its own paper, and a new surface starts out black: white goes down
    // first.
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    cairo_paint(context.get());
    // Poppler draws in points, so the scale is pixels per point, for each axis by itself: 612 x
    // 792 points into 1224 x 1584 pixels gives 2 and 2.
    cairo_scale(context.get(), pixels.GetWidth() / points->x, pixels.GetHeight() / points->y);
    poppler_page_render(page.get(), context.get());
    // Cairo may still hold drawing back; it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface.get());

    // Cairo keeps each pixel as one native 32-bit word, 0x00RRGGBB.
    wxImage image(pixels.GetWidth(), pixels.GetHeight(), false);
    unsigned char* out = image.GetData();
    const unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < pixels.GetHeight(); ++y) {
      // Rows are found by Cairo's stride, which may be larger than four bytes times the width.
      const unsigned char* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < pixels.GetWidth(); ++x) {
        std::uint32_t pixel = 0;
        // Read as a whole word, the shifts below hold for either byte order: 0x00FF8000 gives 255,
        // 128, 0.
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
        *out++ = static_cast<unsigned char>(pixel >> 16);
        *out++ = static_cast<unsigned char>(pixel >> 8);
        *out++ = static_cast<unsigned char>(pixel);
      }
    }
    return image;
  }

 private:
  std::unique_ptr<PopplerDocument, GObjectUnref> document;
  PdfPageSizes sizes;
};

}  // namespace

std::unique_ptr<PdfDocument> OpenPdfDocument(const std::string& path, std::string& error) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure)) {
    error = failure->message;
    g_error_free(failure);
    return nullptr;
  }
  // A picture too large to draw (a few kilobytes of JPEG may claim
  // 13000 x 13000 pixels) is not drawn at all: the window's memory stays
  // bounded whatever the document holds.
  if (!PicturesDrawable(std::string(contents, length), error)) {
    g_free(contents);
    return nullptr;
  }
  // The bytes take over `contents`, so it is not freed by hand from here on.
  GBytes* bytes = g_bytes_new_take(contents, length);
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &failure);
  g_bytes_unref(bytes);  // the document keeps its own reference
  if (document == nullptr) {
    error = failure != nullptr ? failure->message : Said("not a PDF file");
    if (failure != nullptr) {
      g_error_free(failure);
    }
    return nullptr;
  }
  // The new object owns the Poppler document: the return for a file without pages releases it too.
  auto opened = std::make_unique<PopplerPdfDocument>(document);
  if (opened->PageCount() == 0) {
    error = Said("the PDF file has no pages");
    return nullptr;
  }
  return opened;
}
